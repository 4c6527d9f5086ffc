// The skin image's property bridge: the class library's published property names of a control
// (Left, Caption, Color, Font.Style, Constraints.MaxWidth, Checked, Cursor, Tag, Picture, ...) set
// from and read as text on Qt widgets. Geometry, captions, colours, fonts, size constraints,
// cursors and the tag are mapped by hand; any other name goes to the widget's Qt property of that
// name (compared without regard to case) or of the Qt name the class library's name corresponds
// to (ItemIndex is currentIndex, ...). A dotted path walks object-valued properties to any depth.
#include "MvSkin.h"

#include "base/Graphics.h"
#include "skins/ProControls.h"

#include <QAbstractButton>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QMetaProperty>
#include <QPalette>
#include <QPixmap>

#include <cstdlib>
#include <memory>
#include <vector>

namespace MvSkinProps {
namespace {

bool same(const std::string &a, const std::string &b) { return MvSameName(a, b); }

// Only a trailing dot is forgiven: "Font.Style" gives {"Font", "Style"} and "Font." gives
// {"Font"}, but ".Left" gives {"", "Left"}, whose empty first step then has to name an object. An
// empty path gives no parts at all, which walk turns down.
std::vector<std::string> splitPath(const std::string &path)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '.') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    return parts;
}

// Surrounding blanks are accepted, but the rest must be a whole decimal number within int, so
// "12px" fails. A failed conversion still writes v, as 0, so callers must go by the result and not
// by v.
bool toInt(const std::string &text, int &v)
{
    bool ok = false;
    v = QString::fromStdString(text).trimmed().toInt(&ok);
    return ok;
}

// Knows four spellings in any case and leaves v alone on anything else. It is stricter than
// TMvSkinProperty::ToBool, which also knows "no" and "off".
bool toBool(const std::string &text, bool &v)
{
    const QString t = QString::fromStdString(text).trimmed().toLower();
    if (t == "true" || t == "1") {
        v = true;
        return true;
    }
    if (t == "false" || t == "0") {
        v = false;
        return true;
    }
    return false;
}

// A colour as the class library writes it: a name (clRed, clBtnFace, ...), a number in decimal
// (signed or not) or hexadecimal after "$".
bool toColor(const std::string &text, TColor &colour)
{
    // Names are tried before numbers; a name that is not in this table goes on to the number
    // parser and fails there.
    static const struct {
        const char *name;
        TColor value;
    } names[] = {
        {"clBlack", clBlack},         {"clMaroon", clMaroon},       {"clGreen", clGreen},
        {"clOlive", clOlive},         {"clNavy", clNavy},           {"clPurple", clPurple},
        {"clTeal", clTeal},           {"clGray", clGray},           {"clSilver", clSilver},
        {"clRed", clRed},             {"clLime", clLime},           {"clYellow", clYellow},
        {"clBlue", clBlue},           {"clFuchsia", clFuchsia},     {"clAqua", clAqua},
        {"clWhite", clWhite},         {"clBtnFace", clBtnFace},     {"clBtnShadow", clBtnShadow},
        {"clBtnHighlight", clBtnHighlight}, {"clWindow", clWindow}, {"clWindowText", clWindowText},
        {"clHighlight", clHighlight}, {"clHighlightText", clHighlightText}, {"clGrayText", clGrayText},
    };
    const QString t = QString::fromStdString(text).trimmed();
    for (const auto &n : names)
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            colour = n.value;
            return true;
        }
    bool ok = false;
    // The dollar sign decides the base, so "$FF" is 255 while a bare "FF" is refused as a decimal
    // number.
    const qlonglong v = t.startsWith('$') ? t.mid(1).toLongLong(&ok, 16) : t.toLongLong(&ok, 10);
    // The range covers both the signed and the unsigned reading of 32 bits, because the same
    // colour may be written either way: -16777211, 4278190085 and "$FF000005" all come out as the
    // bit pattern FF000005.
    if (!ok || v < INT32_MIN || v > qlonglong(UINT32_MAX))
        return false;
    colour = TColor(uint32_t(v));
    return true;
}

// A font style set as the class library writes it: "[fsBold,fsItalic]", "[]".
bool toStyles(const std::string &text, TFontStyles &styles)
{
    // The brackets are optional, so "fsBold" reads like "[fsBold]".
    QString t = QString::fromStdString(text).trimmed();
    if (t.startsWith('[') && t.endsWith(']'))
        t = t.mid(1, t.size() - 2);
    // Cleared before the names are read, and added to as they are found, so after a failure it can
    // hold part of the set. Callers use it only when the result is true.
    styles = 0;
    // Skipping empty parts is what makes "[]" a valid, empty set: with no parts the loop does not
    // run and the function succeeds. One unknown name refuses the whole set.
    for (const QString &part : t.split(',', Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        if (p.compare("fsBold", Qt::CaseInsensitive) == 0)
            styles |= fsBold;
        else if (p.compare("fsItalic", Qt::CaseInsensitive) == 0)
            styles |= fsItalic;
        else if (p.compare("fsUnderline", Qt::CaseInsensitive) == 0)
            styles |= fsUnderline;
        else if (p.compare("fsStrikeOut", Qt::CaseInsensitive) == 0)
            styles |= fsStrikeOut;
        else
            return false;
    }
    return true;
}

// The reverse of toStyles, in a fixed order and without blanks: a bold, underlined font gives
// "[fsBold,fsUnderline]" and a plain one gives "[]".
std::string stylesText(const QFont &f)
{
    std::string out;
    auto add = [&](bool on, const char *name) {
        if (on)
            out += (out.empty() ? "" : ",") + std::string(name);
    };
    add(f.bold(), "fsBold");
    add(f.italic(), "fsItalic");
    add(f.underline(), "fsUnderline");
    add(f.strikeOut(), "fsStrikeOut");
    return "[" + out + "]";
}

// Works on a copy of the palette and hands it back, since a widget takes a new palette only
// through setPalette. The colour is set in all colour groups, so a disabled control shows it too.
void setRoleColor(QWidget *control, QPalette::ColorRole role, TColor colour)
{
    QPalette pal = control->palette();
    pal.setColor(role, ColorToQColor(colour));
    control->setPalette(pal);
}

// Gives the colour as a decimal number, which toColor reads back. A name such as clRed is not
// recovered, so text that was set as a name reads back as a number.
std::string colorText(const QWidget *control, QPalette::ColorRole role)
{
    return std::to_string(QColorToColor(control->palette().color(role)));
}

// Asks in the same order as setCaption, so that what was set is what is read. The window test
// comes first because a label or a button without a parent is a window as well, and then its title
// is the caption.
QString captionOf(QWidget *w)
{
    if (w->isWindow())
        return w->windowTitle();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    return {};
}

// Returns false for a widget that is neither a window, a label nor a button. setControlProperty
// relies on that to go on to the widget's Qt property, through the aliases of "Caption".
bool setCaption(QWidget *w, const QString &text)
{
    if (w->isWindow())
        w->setWindowTitle(text);
    else if (auto *l = qobject_cast<QLabel *>(w))
        l->setText(text);
    else if (auto *b = qobject_cast<QAbstractButton *>(w))
        b->setText(text);
    else
        return false;
    return true;
}

// Changes a copy of the control's font and sets it only at the end, so a refused value leaves the
// control as it was.
bool setFontProperty(QWidget *control, const std::string &name, const std::string &value)
{
    QFont f = control->font();
    int n = 0;
    bool b = false;
    TFontStyles styles = 0;
    TColor colour = 0;
    // The text colour lives in the palette and not in QFont, so it is dealt with here and returns
    // before the font is written back.
    if (same(name, "Color")) {
        if (!toColor(value, colour))
            return false;
        setRoleColor(control, control->foregroundRole(), colour);
        return true;
    }
    // From here on the name and its value are tested in one condition, so a known name with an
    // unusable value falls through to the final else: "Size" with "0" or "1200" is refused just as
    // an unknown name is. "Name" takes any text.
    if (same(name, "Name"))
        f.setFamily(QString::fromStdString(value));
    else if (same(name, "Size") && toInt(value, n) && n > 0 && n <= 1000)
        f.setPointSize(n);
    else if (same(name, "Bold") && toBool(value, b))
        f.setBold(b);
    else if (same(name, "Style") && toStyles(value, styles)) {
        // The set replaces all four styles at once: "[fsItalic]" on a bold font makes it italic
        // and no longer bold. "Bold" above changes just the one flag.
        f.setBold(styles & fsBold);
        f.setItalic(styles & fsItalic);
        f.setUnderline(styles & fsUnderline);
        f.setStrikeOut(styles & fsStrikeOut);
    } else
        return false;
    control->setFont(f);
    return true;
}

// The reading side of setFontProperty. A name it does not know gives an empty text.
std::string fontProperty(const QWidget *control, const std::string &name)
{
    const QFont f = control->font();
    if (same(name, "Name"))
        return f.family().toStdString();
    // QFont reports -1 here when the font's size was given in pixels and not in points.
    if (same(name, "Size"))
        return std::to_string(f.pointSize());
    if (same(name, "Bold"))
        return f.bold() ? "true" : "false";
    if (same(name, "Style"))
        return stylesText(f);
    if (same(name, "Color"))
        return colorText(control, control->foregroundRole());
    return {};
}

// The class library's cursor names and numbers, and the Qt shapes they show.
const struct {
    // Compared without regard to case when setting, and returned as it stands when reading.
    const char *name;
    // A value may give this number in place of the name. Number 0 means that the control has no
    // cursor of its own.
    int number;
    // Several rows share a shape, so reading cannot always give back the name that was set. The
    // first matching row wins, which makes the order of the table matter.
    Qt::CursorShape shape;
} Cursors[] = {
    {"crDefault", 0, Qt::ArrowCursor},       {"crNone", -1, Qt::BlankCursor},
    {"crArrow", -2, Qt::ArrowCursor},        {"crCross", -3, Qt::CrossCursor},
    {"crIBeam", -4, Qt::IBeamCursor},        {"crSizeNESW", -6, Qt::SizeBDiagCursor},
    {"crSizeNS", -7, Qt::SizeVerCursor},     {"crSizeNWSE", -8, Qt::SizeFDiagCursor},
    {"crSizeWE", -9, Qt::SizeHorCursor},     {"crUpArrow", -10, Qt::UpArrowCursor},
    {"crHourGlass", -11, Qt::WaitCursor},    {"crDrag", -12, Qt::DragCopyCursor},
    {"crNoDrop", -13, Qt::ForbiddenCursor},  {"crHSplit", -14, Qt::SplitHCursor},
    {"crVSplit", -15, Qt::SplitVCursor},     {"crMultiDrag", -16, Qt::DragCopyCursor},
    {"crSQLWait", -17, Qt::BusyCursor},      {"crNo", -18, Qt::ForbiddenCursor},
    {"crAppStart", -19, Qt::BusyCursor},     {"crHelp", -20, Qt::WhatsThisCursor},
    {"crHandPoint", -21, Qt::PointingHandCursor}, {"crSizeAll", -22, Qt::SizeAllCursor},
};

bool setCursorProperty(QWidget *control, const std::string &value)
{
    const QString t = QString::fromStdString(value).trimmed();
    bool isNumber = false;
    // Text that reads as an integer is matched against the numbers only, any other text against
    // the names only. "-21" and "crHandPoint" therefore find the same row, and "-5", which no row
    // has, is refused.
    const int number = t.toInt(&isNumber);
    for (const auto &c : Cursors)
        if (isNumber ? number == c.number : t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
            // The default removes the control's own cursor instead of setting an arrow, so the
            // parent's cursor shows through again. It also clears WA_SetCursor, by which
            // cursorProperty recognises the default.
            if (c.number == 0)
                control->unsetCursor();
            else
                control->setCursor(c.shape);
            return true;
        }
    return false;
}

std::string cursorProperty(const QWidget *control)
{
    // Without a cursor of its own the control's cursor() would give an inherited shape, which
    // would be reported as if it had been set here.
    if (!control->testAttribute(Qt::WA_SetCursor))
        return "crDefault";
    const Qt::CursorShape shape = control->cursor().shape();
    // The default's row is left out because it shares the arrow with crArrow: an arrow set on
    // purpose must read as "crArrow". Of other rows with one shape the first is given, so
    // crMultiDrag reads back as "crDrag".
    for (const auto &c : Cursors)
        if (c.number != 0 && c.shape == shape)
            return c.name;
    // A shape that the table does not list, set by other means, is reported as the default.
    return "crDefault";
}

// Every component's free integer; kept beside the widget's own properties.
constexpr const char *TagProperty = "Tag";

// Qt's names for the class library's names where they differ, most likely first.
const struct {
    const char *name;
    // Tried from left to right; the first that the widget has and can write is taken. Unused
    // places are null and are skipped.
    const char *qtNames[3];
} Aliases[] = {
    {"Caption", {"text", "title", nullptr}},
    {"Text", {"text", "plainText", "currentText"}},
    {"ItemIndex", {"currentIndex", "currentRow", nullptr}},
    {"Position", {"value", nullptr, nullptr}},
    {"Min", {"minimum", nullptr, nullptr}},
    {"Max", {"maximum", nullptr, nullptr}},
    {"Down", {"down", nullptr, nullptr}},
    {"AllowGrayed", {"tristate", nullptr, nullptr}},
};

// The widget's writable Qt property for a class library's name; invalid when there is none. The
// object name is never one: the skin finds the controls by it.
QMetaProperty qtProperty(const QObject *control, const std::string &name)
{
    const QMetaObject *meta = control->metaObject();
    auto usable = [&](int index) {
        if (index < 0)
            return QMetaProperty();
        const QMetaProperty p = meta->property(index);
        // A property that cannot be written counts as absent. Reading goes through this function
        // too, so qtPropertyText gives an empty text for a read-only property.
        return p.isWritable() && qstrcmp(p.name(), "objectName") != 0 ? p : QMetaProperty();
    };
    // The aliases come before the plain name. When none of them is usable the search goes on
    // below, so "Position" on a widget without a writable "value" can still find a property called
    // "position".
    for (const auto &a : Aliases)
        if (same(name, a.name))
            for (const char *qt : a.qtNames)
                if (qt != nullptr)
                    if (const QMetaProperty p = usable(meta->indexOfProperty(qt)); p.isValid())
                        return p;
    // Goes through inherited properties as well. The first name that matches ends the search, even
    // if usable then turns it down.
    for (int i = 0; i < meta->propertyCount(); ++i)
        if (same(name, meta->property(i).name()))
            return usable(i);
    return {};
}

// Converts the text to the property's type first and writes last, so text that does not fit the
// type never reaches the widget. False stands for an unknown name, an unreadable value and a
// failed write alike.
bool setQtProperty(QObject *control, const std::string &name, const std::string &value)
{
    const QMetaProperty p = qtProperty(control, name);
    if (!p.isValid())
        return false;
    const QString text = QString::fromStdString(value);
    QVariant v;
    int n = 0;
    bool b = false;
    TColor colour = 0;
    if (p.isEnumType()) {
        bool ok = false;
        const QMetaEnum e = p.enumerator();
        const QByteArray key = text.trimmed().toLatin1();
        // A flag property takes several keys joined by "|", a plain enumeration exactly one. Keys
        // are compared with regard to case, unlike the property names.
        int k = p.isFlagType() ? e.keysToValue(key.constData(), &ok) : e.keyToValue(key.constData(), &ok);
        // Text that is no key may still be the number behind one, which is also what
        // qtPropertyText writes for a value without a key. The number is not checked against the
        // known keys.
        if (!ok && toInt(value, n)) {
            k = n;
            ok = true;
        }
        if (!ok)
            return false;
        // The value travels as an int; QMetaProperty accepts that for enumerations and flags.
        v = k;
    } else {
        switch (p.metaType().id()) {
        case QMetaType::Bool:
            if (!toBool(value, b))
                return false;
            v = b;
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
            // All four integer types are parsed as int, so its range bounds what can be set,
            // whatever the property's own type is.
            if (!toInt(value, n))
                return false;
            v = n;
            break;
        case QMetaType::Double:
        case QMetaType::Float: {
            bool ok = false;
            // The skin stores numbers in the locale's notation; the C notation reads as well.
            double d = QLocale().toDouble(text.trimmed(), &ok);
            // The C notation is tried only after the locale's has failed, so text that is valid in
            // both takes the locale's meaning.
            if (!ok)
                d = text.trimmed().toDouble(&ok);
            if (!ok)
                return false;
            v = d;
            break;
        }
        case QMetaType::QString:
            v = text;
            break;
        case QMetaType::QColor:
            if (!toColor(value, colour))
                return false;
            v = ColorToQColor(colour);
            break;
        // Types without a text form here, such as icons, fonts or object pointers, are refused.
        // Objects are reached by a dotted path instead.
        default:
            return false;
        }
    }
    // For a narrower type, such as short or float, v still holds an int or a double; write
    // converts it to the declared type and reports false if it cannot.
    return p.write(control, v);
}

// The reading side of setQtProperty, giving text that the setter accepts. An empty result can mean
// an empty string property, an unknown name or a type without a text form; the caller cannot tell
// them apart.
std::string qtPropertyText(const QObject *control, const std::string &name)
{
    const QMetaProperty p = qtProperty(control, name);
    if (!p.isValid())
        return {};
    const QVariant v = p.read(control);
    if (p.isEnumType()) {
        const QMetaEnum e = p.enumerator();
        const QByteArray key = p.isFlagType() ? e.valueToKeys(v.toInt()) : QByteArray(e.valueToKey(v.toInt()));
        // valueToKey gives null for a number without a key, and the QByteArray made from it is
        // empty. The number itself is written then, which setQtProperty reads back.
        return key.isEmpty() ? std::to_string(v.toInt()) : key.toStdString();
    }
    switch (p.metaType().id()) {
    case QMetaType::Bool: return v.toBool() ? "true" : "false";
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort: return std::to_string(v.toLongLong());
    case QMetaType::Double:
    // Uses the fewest digits that read back as the same value, in the locale's notation, which
    // setQtProperty tries first.
    case QMetaType::Float: return QLocale().toString(v.toDouble(), 'g', QLocale::FloatingPointShortest).toStdString();
    case QMetaType::QString: return v.toString().toStdString();
    case QMetaType::QColor: return std::to_string(QColorToColor(v.value<QColor>()));
    default: return {};
    }
}

// A property of the control itself, by one name.
bool setControlProperty(QWidget *control, const std::string &name, const std::string &value)
{
    // Bounds positions to plus or minus this many pixels and sizes to 0 up to it.
    constexpr int limit = 100000;
    int n = 0;
    bool b = false;
    TColor colour = 0;
    // Name and value are tested together here and in the branches that follow. A bad value, such
    // as "abc" for Left, therefore fails its own branch and runs on to the one near the end that
    // lists these names and refuses it, instead of reaching the Qt property lookup.
    if (same(name, "Left") && toInt(value, n) && std::abs(n) <= limit)
        control->move(n, control->y());
    else if (same(name, "Top") && toInt(value, n) && std::abs(n) <= limit)
        control->move(control->x(), n);
    else if (same(name, "Width") && toInt(value, n) && n >= 0 && n <= limit)
        control->resize(n, control->height());
    else if (same(name, "Height") && toInt(value, n) && n >= 0 && n <= limit)
        control->resize(control->width(), n);
    else if (same(name, "Visible") && toBool(value, b))
        control->setVisible(b);
    else if (same(name, "Enabled") && toBool(value, b))
        control->setEnabled(b);
    else if (same(name, "Hint"))
        control->setToolTip(QString::fromStdString(value));
    else if (same(name, "Caption"))
        return setCaption(control, QString::fromStdString(value)) || setQtProperty(control, name, value);
    else if (same(name, "Color")) {
        if (!toColor(value, colour))
            return false;
        // The background is painted in the colour, as a control with its own colour is.
        setRoleColor(control, control->backgroundRole(), colour);
        // A child widget does not fill its background by default, so changing the palette alone
        // might not show.
        control->setAutoFillBackground(true);
    } else if (same(name, "Cursor"))
        return setCursorProperty(control, value);
    else if (same(name, TagProperty)) {
        if (!toInt(value, n))
            return false;
        // Unless the widget declares such a property, this makes a dynamic one on it. The constant
        // is used in place of the caller's spelling because Qt's property names are
        // case-sensitive: "tag" and "TAG" must end up in the same place.
        control->setProperty(TagProperty, n);
    } else if (same(name, "Left") || same(name, "Top") || same(name, "Width") || same(name, "Height") ||
               same(name, "Visible") || same(name, "Enabled"))
        return false; // a value these names cannot take
    else
        return setQtProperty(control, name, value);
    return true;
}

// The reading side of setControlProperty; the names handled by hand must stay the same in both, or
// a value would be set in one place and read from another.
std::string controlProperty(QWidget *control, const std::string &name)
{
    if (same(name, "Left"))
        return std::to_string(control->x());
    if (same(name, "Top"))
        return std::to_string(control->y());
    if (same(name, "Width"))
        return std::to_string(control->width());
    if (same(name, "Height"))
        return std::to_string(control->height());
    // Asked relative to the parent, so this is the control's own setting: it stays "true" while
    // only the parent is hidden or not yet shown, where isVisible would say false.
    if (same(name, "Visible"))
        return control->isVisibleTo(control->parentWidget() ? control->parentWidget() : control) ? "true"
                                                                                                : "false";
    // Unlike Visible this takes in the parents: a control inside a disabled parent reads "false"
    // even if it was enabled itself.
    if (same(name, "Enabled"))
        return control->isEnabled() ? "true" : "false";
    if (same(name, "Hint"))
        return control->toolTip().toStdString();
    // Chosen by the kind of widget and not by whether the caption is empty, because an empty label
    // or title is a real answer and must not send the search on to a Qt property.
    if (same(name, "Caption")) {
        if (control->isWindow() || qobject_cast<QLabel *>(control) || qobject_cast<QAbstractButton *>(control))
            return captionOf(control).toStdString();
        return qtPropertyText(control, name);
    }
    if (same(name, "Color"))
        return colorText(control, control->backgroundRole());
    if (same(name, "Cursor"))
        return cursorProperty(control);
    // A control whose tag was never set gives an invalid variant here, which converts to 0.
    if (same(name, TagProperty))
        return std::to_string(control->property(TagProperty).toInt());
    return qtPropertyText(control, name);
}

// A picture-valued property of the control ("Picture", "Glyph") takes the bitmap.
bool setControlPicture(QWidget *control, const std::string &name, const QImage &bitmap)
{
    // Both names mean the same thing; the kind of control decides where the bitmap goes, and the
    // first branch that fits takes it.
    if (!(same(name, "Picture") || same(name, "Glyph")))
        return false;
    if (auto *skin = dynamic_cast<TMvSkin *>(control)) {
        skin->SetPicture(bitmap);
        return true;
    }
    if (auto *label = qobject_cast<QLabel *>(control)) {
        label->setPixmap(QPixmap::fromImage(bitmap));
        return true;
    }
    if (auto *image = dynamic_cast<TProImage *>(control)) {
        image->Picture().SetImage(bitmap);
        // Asks the widget to repaint, as the image was changed in the picture it holds and not
        // through the widget.
        image->update();
        return true;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        button->setIcon(QIcon(QPixmap::fromImage(bitmap)));
        // A button draws its icon no larger than its icon size, so without this a big bitmap would
        // be scaled down to the style's default.
        button->setIconSize(bitmap.size());
        return true;
    }
    return false;
}

// The size limits of a control as the class library names them; a maximum of 0 is no limit.
bool setConstraint(QWidget *control, const std::string &name, const std::string &value)
{
    constexpr int limit = 100000;
    int n = 0;
    if (!toInt(value, n) || n < 0 || n > limit)
        return false;
    // Qt expresses "no limit" by QWIDGETSIZE_MAX; passing 0 on would shrink the control to
    // nothing. A minimum needs no such step, since 0 already means none there. The bound of 100000
    // lies below QWIDGETSIZE_MAX, so a real maximum is never mistaken for no limit.
    const int maximum = n == 0 ? QWIDGETSIZE_MAX : n;
    if (same(name, "MinWidth"))
        control->setMinimumWidth(n);
    else if (same(name, "MinHeight"))
        control->setMinimumHeight(n);
    else if (same(name, "MaxWidth"))
        control->setMaximumWidth(maximum);
    else if (same(name, "MaxHeight"))
        control->setMaximumHeight(maximum);
    else
        return false;
    return true;
}

std::string constraint(const QWidget *control, const std::string &name)
{
    // Turns Qt's "no limit" back into 0, so that a maximum set as "0" also reads as "0".
    const auto limit = [](int v) { return std::to_string(v == QWIDGETSIZE_MAX ? 0 : v); };
    if (same(name, "MinWidth"))
        return std::to_string(control->minimumWidth());
    if (same(name, "MinHeight"))
        return std::to_string(control->minimumHeight());
    if (same(name, "MaxWidth"))
        return limit(control->maximumWidth());
    if (same(name, "MaxHeight"))
        return limit(control->maximumHeight());
    return {};
}

// One object along a property path: a control, its font, its size constraints, or an object that
// a Qt property of one of these holds. Each step of a path names an object-valued property of the
// object before it; the last step names the property to set or read.
class PathObject {
public:
    // Needed because walk hands out derived objects through a pointer to this base, which deletes
    // them.
    virtual ~PathObject() = default;
    // The object held by the object-valued property of that name; none when there is no such
    // property.
    virtual std::unique_ptr<PathObject> Child(const std::string &name) const = 0;
    // Const although it changes something: these objects are only handles, and what changes is the
    // widget behind them. False means an unknown name or a value that was refused.
    virtual bool Set(const std::string &name, const std::string &value) const = 0;
    virtual std::string Get(const std::string &name) const = 0;
    // Refuses unless overridden, and only ControlObject overrides it, so a picture can be set on
    // the control itself but not through a path such as "Font.Picture".
    virtual bool SetPicture(const std::string &, const QImage &) const { return false; }
};

// The object a Qt property holding an object pointer gives; none for any other property.
QObject *objectProperty(const QObject *object, const std::string &name)
{
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        // Unlike qtProperty this also accepts read-only properties, because only the object behind
        // the pointer is wanted. A property that matches by name but holds no object is passed
        // over. A null pointer comes back as null and ends the path like an unknown name.
        if (same(name, p.name()) && (p.metaType().flags() & QMetaType::PointerToQObject))
            return p.read(object).value<QObject *>();
    }
    return nullptr;
}

// An object reached through a Qt property. Its names go only to Qt properties and their aliases,
// even if it is itself a widget; the hand-made mappings, such as Left or Hint, belong to the
// control at the start of the path.
class QtObject : public PathObject {
public:
    explicit QtObject(QObject *object) : FObject(object) {}
    std::unique_ptr<PathObject> Child(const std::string &name) const override
    {
        // Returning the same class again is what allows paths of any depth.
        QObject *child = objectProperty(FObject, name);
        return child ? std::make_unique<QtObject>(child) : nullptr;
    }
    bool Set(const std::string &name, const std::string &value) const override
    {
        return setQtProperty(FObject, name, value);
    }
    std::string Get(const std::string &name) const override { return qtPropertyText(FObject, name); }

private:
    // Borrowed, not owned. It has to live only as long as the one call that walks the path.
    QObject *FObject;
};

// An object of the control that the bridge maps by hand: its font or its size constraints.
class MappedObject : public PathObject {
public:
    using Setter = bool (*)(QWidget *, const std::string &, const std::string &);
    using Getter = std::string (*)(const QWidget *, const std::string &);
    // The two functions must belong together, as setFontProperty and fontProperty do, since they
    // share one set of names.
    MappedObject(QWidget *control, Setter setter, Getter getter) : FControl(control), FSetter(setter), FGetter(getter)
    {
    }
    // Nothing lies deeper than a mapped object, so a path such as "Font.Style.Bold" ends here
    // without a result.
    std::unique_ptr<PathObject> Child(const std::string &) const override { return nullptr; }
    bool Set(const std::string &name, const std::string &value) const override { return FSetter(FControl, name, value); }
    std::string Get(const std::string &name) const override { return FGetter(FControl, name); }

private:
    QWidget *FControl;
    Setter FSetter;
    Getter FGetter;
};

// The start of every path, and the one kind of object that uses the mappings made by hand for a
// control.
class ControlObject : public PathObject {
public:
    explicit ControlObject(QWidget *control) : FControl(control) {}
    std::unique_ptr<PathObject> Child(const std::string &name) const override
    {
        // Must be caught before the Qt lookup: the widget's own "font" property holds a QFont
        // value and not an object, so it would be taken as no step at all.
        if (same(name, "Font"))
            return std::make_unique<MappedObject>(FControl, setFontProperty, fontProperty);
        if (same(name, "Constraints"))
            return std::make_unique<MappedObject>(FControl, setConstraint, constraint);
        // The temporary serves only for the lookup; the child it returns holds its own pointer and
        // does not refer back to it.
        return QtObject(FControl).Child(name);
    }
    bool Set(const std::string &name, const std::string &value) const override
    {
        return setControlProperty(FControl, name, value);
    }
    std::string Get(const std::string &name) const override { return controlProperty(FControl, name); }
    bool SetPicture(const std::string &name, const QImage &bitmap) const override
    {
        return setControlPicture(FControl, name, bitmap);
    }

private:
    QWidget *FControl;
};

// Walks a path from the control to the object that holds its last step; none when a step names
// no object-valued property. The last step's name is left in last.
std::unique_ptr<PathObject> walk(QWidget *control, const std::string &propPath, std::string &last)
{
    const auto parts = splitPath(propPath);
    // The null test stands before any object is made, so the classes above may use their pointers
    // without checking them.
    if (control == nullptr || parts.empty())
        return nullptr;
    std::unique_ptr<PathObject> object = std::make_unique<ControlObject>(control);
    // Takes every step but the last. "Left" does not enter the loop and stays with the control;
    // "Font.Style" runs it once, with "Font", and leaves "Style" for the caller. The test of
    // object stops the walk at the first step that finds nothing, before it would be dereferenced.
    for (size_t i = 0; i + 1 < parts.size() && object; ++i)
        object = object->Child(parts[i]);
    // Filled in even when the walk has failed, so callers test the returned object first.
    last = parts.back();
    return object;
}

} // namespace
} // namespace MvSkinProps

using namespace MvSkinProps;

// False covers a null control, an empty path, a step that names no object, an unknown name and a
// value that does not fit.
bool TMvSkin::SetProperty(QWidget *control, const std::string &propPath, const std::string &value)
{
    std::string name;
    const auto object = walk(control, propPath, name);
    return object && object->Set(name, value);
}

bool TMvSkin::SetProperty(QWidget *control, const std::string &propPath, const QImage &bitmap)
{
    std::string name;
    const auto object = walk(control, propPath, name);
    return object && object->SetPicture(name, bitmap);
}

// An empty text is the answer both for a path that leads nowhere and for a property that is empty.
std::string TMvSkin::GetProperty(QWidget *control, const std::string &propPath)
{
    std::string name;
    const auto object = walk(control, propPath, name);
    return object ? object->Get(name) : std::string();
}

bool TMvSkin::StoreProperty(const std::string &window, const std::string &windowClass, const std::string &control,
                            const std::string &controlClass, const std::string &propName,
                            const std::string &propType, int32_t value)
{
    return StoreProperty(window, windowClass, control, controlClass, propName, propType, std::to_string(value));
}

// Stores the fewest digits that read back as the same double, so 0.1 keeps a single decimal.
// TMvSkinProperty::ToFloatDef reads this notation.
bool TMvSkin::StoreProperty(const std::string &window, const std::string &windowClass, const std::string &control,
                            const std::string &controlClass, const std::string &propName,
                            const std::string &propType, double value)
{
    // In the locale's notation, as the property's number reader expects it.
    return StoreProperty(window, windowClass, control, controlClass, propName, propType,
                         QLocale().toString(value, 'g', QLocale::FloatingPointShortest).toStdString());
}

bool TMvSkin::StoreProperty(const std::string &window, const std::string &windowClass, const std::string &control,
                            const std::string &controlClass, const std::string &propName,
                            const std::string &propType, bool value)
{
    // The std::string must be spelled out. A bare character pointer would convert to bool before
    // it would convert to std::string, so the call would pick this same overload and never end.
    return StoreProperty(window, windowClass, control, controlClass, propName, propType,
                         std::string(value ? "true" : "false"));
}
