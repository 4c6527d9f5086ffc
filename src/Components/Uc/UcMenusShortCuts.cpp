// The wide short-cut and hot-key text routines of the menus.
#include "Components/Uc/UcMenus.h"
#include "Components/Uc/UcSysUtils.h"
#include "platform/HotKeyCodes.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QLocale>

#include <optional>

namespace {

// The prefixes serve both directions: what WideShortCutToText writes, WideTextToShortCut must read
// back letter for letter.
const WideString kShift = u"Shift+";
const WideString kCtrl = u"Ctrl+";
const WideString kAlt = u"Alt+";

// Whether text starts with prefix, letter for letter: the modifier names are read as they are
// written ("Ctrl+"), not in any letter case.
bool StartsWith(const WideString &text, const WideString &prefix)
{
    // A text shorter than the prefix compares as different, so no length check is needed.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Three states are kept: not set, true and false. Not set means that the system locale decides.
std::optional<bool> &FarEastOverride()
{
    static std::optional<bool> value;
    return value;
}

} // namespace

WideString WideShortCutToText(TShortCut shortCut)
{
    // The keypad's digit keys are named by the digit they type, as the digit keys above the
    // letters are.
    const int key = shortCut & 0xFF;
    // Key 0x63, for example, gives "3" without asking the table.
    const WideString name = key >= 0x60 && key <= 0x69 ? WideString(1, char16_t(u'0' + key - 0x60))
                                                         : UTF8Decode(HotKeyCodes::KeyName(key));
    // A key without a name gives no text at all, rather than a lone "Ctrl+".
    if (name.empty())
        return {};
    WideString text;
    if (shortCut & scShift)
        text += kShift;
    if (shortCut & scCtrl)
        text += kCtrl;
    if (shortCut & scAlt)
        text += kAlt;
    return text + name;
}

TShortCut WideTextToShortCut(const WideString &text)
{
    TShortCut flags = 0;
    WideString rest = text;
    // Each pass takes one prefix off the front until none fits. "^Shift+" before a key gives
    // 0x4000 and 0x2000, together 0x6000; a repeated prefix sets the same bit again.
    for (;;) {
        if (StartsWith(rest, kShift)) {
            flags |= scShift;
            rest.erase(0, kShift.size());
        } else if (!rest.empty() && rest[0] == u'^') {
            flags |= scCtrl;
            rest.erase(0, 1);
        } else if (StartsWith(rest, kCtrl)) {
            flags |= scCtrl;
            rest.erase(0, kCtrl.size());
        } else if (StartsWith(rest, kAlt)) {
            flags |= scAlt;
            rest.erase(0, kAlt.size());
        } else {
            break;
        }
    }
    // Modifiers alone, such as "Ctrl+", are no short-cut, so their flags are dropped.
    if (rest.empty())
        return 0;
    const WideString wanted = Uc_WideUpperCase(rest);
    // Only the low byte is a key: codes above 255 name the same keys again.
    for (int key = 8; key <= 255; ++key) {
        // The key goes in without flags, so its bare name comes back. The lowest matching code
        // wins: "3" finds the digit key above the letters, 0x33, before the keypad's 0x63.
        const WideString name = WideShortCutToText(TShortCut(key));
        if (!name.empty() && Uc_WideUpperCase(name) == wanted)
            return TShortCut(key | flags);
    }
    return 0;
}

TShortCut MessageToShortCut(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers mods = event.modifiers();
    // Qt reports the same key code for a digit on the keypad and above the letters; only the
    // keypad modifier tells them apart.
    const int key = HotKeyCodes::VirtualKeyForQtKey(event.key(), mods & Qt::KeypadModifier);
    if (!key)
        return 0;
    TShortCut shortCut = TShortCut(key);
    if (mods & Qt::ShiftModifier)
        shortCut |= scShift;
    if (mods & Qt::ControlModifier)
        shortCut |= scCtrl;
    if (mods & Qt::AltModifier)
        shortCut |= scAlt;
    return shortCut;
}

QKeySequence ShortCutToKeySequence(TShortCut shortCut)
{
    const HotKeyCodes::KeyRow *row = HotKeyCodes::FindKey(shortCut & 0xFF);
    if (!row)
        return {};
    Qt::KeyboardModifiers mods;
    if (shortCut & scShift)
        mods |= Qt::ShiftModifier;
    if (shortCut & scCtrl)
        mods |= Qt::ControlModifier;
    if (shortCut & scAlt)
        mods |= Qt::AltModifier;
    // The sequence needs the same modifier to mean the keypad key and not its twin with the same
    // Qt code.
    if (row->keypad)
        mods |= Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(mods, Qt::Key(row->qtKey)));
}

bool FarEastLocale()
{
    // This asks whether a value was set, not what it is, so a false set by SetFarEastLocale also
    // overrides the system locale.
    if (FarEastOverride())
        return *FarEastOverride();
    const QLocale::Language language = QLocale::system().language();
    return language == QLocale::Chinese || language == QLocale::Japanese || language == QLocale::Korean;
}

void SetFarEastLocale(bool farEast) { FarEastOverride() = farEast; }

WideString WideGetHotkey(const WideString &caption)
{
    WideString hotKey;
    size_t i = 0;
    while (i < caption.size()) {
        if (caption[i] != u'&') {
            ++i;
            continue;
        }
        if (i + 1 >= caption.size())
            break;    // a trailing "&" marks nothing
        // A later mark replaces an earlier one: "&File && E&xit" first gives "F", passes over the
        // pair and ends with "x".
        if (caption[i + 1] != u'&')
            hotKey = caption.substr(i + 1, 1);
        // Two characters are passed at once, so the second "&" of a pair is not taken for a new
        // mark.
        i += 2;
    }
    return hotKey;
}

WideString WideStripHotkey(const WideString &caption)
{
    const bool farEast = FarEastLocale();
    WideString out;
    size_t i = 0;
    while (i < caption.size()) {
        if (caption[i] != u'&') {
            out += caption[i++];
            continue;
        }
        // The two bounds keep both bracket reads inside the caption. In a Far-East locale
        // "Open(&O)" becomes "Open"; elsewhere only the mark goes, leaving "Open(O)".
        if (farEast && i > 0 && i + 2 < caption.size() && caption[i - 1] == u'(' && caption[i + 2] == u')') {
            // "(&X)": the bracket already copied goes with the rest of the group.
            out.pop_back();
            i += 3;
            continue;
        }
        // The character behind the mark is copied unseen, which is how "&&" leaves one "&". A
        // trailing "&" has none and simply disappears.
        if (i + 1 < caption.size())
            out += caption[i + 1];
        i += 2;
    }
    return out;
}

bool WideSameCaption(const WideString &a, const WideString &b)
{
    // The result follows the locale setting: "Open(&O)" and "open" are alike only while
    // FarEastLocale is true.
    return Uc_WideUpperCase(WideStripHotkey(a)) == Uc_WideUpperCase(WideStripHotkey(b));
}

bool WideSameCaptionStr(const WideString &a, const WideString &b) { return WideStripHotkey(a) == WideStripHotkey(b); }
