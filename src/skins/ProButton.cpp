/*
 * Turns a button kind into a caption, default and cancel flags, a modal result and a click action.
 * Group and language are computed from the kind's position in the enum, and they index the tables
 * here, so the order of the enum, the tables and the caption numbers must change together. SetKind
 * writes a group's rule into the button; GetKind later checks that the button still matches it,
 * and Click acts on that answer.
 */
#include "skins/ProButton.h"

#include "base/CodePages.h"

#include <QDialog>
#include <QVariant>

#include <map>

namespace {

// The state a group imposes on its button. SetKind applies it and GetKind compares against it, so
// a field added here needs handling in both.
struct GroupRule {
    int modalResult;
    bool isDefault, isCancel;
};
// OK, then Cancel ... Finish.
const GroupRule kGroups[14] = {
    {1, true, false}, {2, false, true}, {0, false, false}, {6, true, false}, {7, false, true}, {0, false, false}, {3, false, false},
    {4, false, false}, {5, false, false}, {8, false, false}, {9, true, false}, {0, false, false}, {0, true, false}, {10, true, false},
};
// Positions in kGroups of the two groups that Click treats specially.
constexpr int kHelpGroup = 2, kCloseGroup = 5;

// The code page of each language: none, Rus, Ukr, Fr, Por, Esp, Ger, Dan, Ita, Swe, Dut, Pol,
// Hun, Tur, Slk.
const uint32_t kCodePages[15] = {1252, 1251, 1251, 1252, 1252, 1252, 1252, 1252, 1252, 1252, 1252, 1250, 1250, 1254, 1250};

// The caption strings as stored, by resource number.
const std::map<int, const char *> &CaptionStrings()
{
    // Built once, on the first call. The bytes are in the code page of their language, not in
    // UTF-8. A letter from a to f that follows a hex escape is itself written as an escape (\x65
    // for e), since the compiler would otherwise read it as a further digit of the escape before
    // it.
    static const std::map<int, const char *> strings = {
    {30100, "OK"},
    // no suffix
    {30101, "Cancel"}, {30102, "&Help"}, {30103, "&Yes"}, {30104, "&No"}, {30105, "&Close"}, {30106, "Abort"}, {30107, "&Retry"}, {30108, "&Ignore"}, {30109, "&All"}, {30110, "&Done"}, {30111, "< &Back"}, {30112, "&Next >"}, {30113, "&Finish"},
    // Rus
    {30121, "\xCE\xF2\xEC\xE5\xED\xE0"}, {30122, "&\xD1\xEF\xF0\xE0\xE2\xEA\xE0"}, {30123, "&\xC4\xE0"}, {30124, "&\xCD\xE5\xF2"}, {30125, "&\xC7\xE0\xEA\xF0\xFB\xF2\xFC"}, {30126, "\xD1&\xF2\xEE\xEF"}, {30127, "\xCF&\xEE\xE2\xF2\xEE\xF0"}, {30128, "&\xCF\xF0\xEE\xEF\xF3\xF1\xF2\xE8\xF2\xFC"}, {30129, "&\xC2\xF1\xB8"}, {30130, "&\xC3\xEE\xF2\xEE\xE2\xEE"}, {30131, "< &\xCD\xE0\xE7\xE0\xE4"}, {30132, "&\xC4\xE0\xEB\xE5\xE5 >"}, {30133, "&\xC7\xE0\xE2\xE5\xF0\xF8\xE8\xF2\xFC"},
    // Ukr
    {30141, "\xC2i\xE4\xECi\xED\xE0"}, {30142, "&\xC4\xEE\xE2i\xE4\xEA\xE0"}, {30143, "&\xD2\xE0\xEA"}, {30144, "&\xCDi"}, {30145, "\xC7&\xE0\xEA\xF0\xE8\xF2\xE8"}, {30146, "\xD1\xF2&\xEE\xEF"}, {30147, "\xCF\xEE\xE2\xF2\xEE&\xF0"}, {30148, "&\xCF\xF0\xEE\xEF\xF3\xF1\xF2\xE8\xF2\xE8"}, {30149, "&\xC2\xF1\xE5"}, {30150, "&\xC7\xF0\xEE\xE1\xEB\xE5\xED\xEE"}, {30151, "< &\xCD\xE0\xE7\xE0\xE4"}, {30152, "\xC4\xE0&\xEBi >"}, {30153, "&\xC7\xE0\xE2\xE5\xF0\xF8\xE8\xF2\xE8"},
    // Fr
    {30161, "Annuler"}, {30162, "&Aide"}, {30163, "&Oui"}, {30164, "&Non"}, {30165, "&Fermer"}, {30166, "&Abandonner"}, {30167, "&R\xE9\x65ssayer"}, {30168, "&Ignorer"}, {30169, "&Tout"}, {30170, "&Fin"}, {30171, "< &Pr\xE9\x63\xE9\x64\x65nt"}, {30172, "&Suivant >"}, {30173, "&Terminer"},
    // Por
    {30181, "Cancela"}, {30182, "&Ajuda"}, {30183, "&Sim"}, {30184, "&N\xE3o"}, {30185, "&Fecha"}, {30186, "Aborta"}, {30187, "&Repetir"}, {30188, "&Ignora"}, {30189, "&Todos"}, {30190, "&Conclui"}, {30191, "< &Volta"}, {30192, "&Avan\xE7\x61 >"}, {30193, "&Finaliza"},
    // Esp
    {30201, "Cancelar"}, {30202, "Ay&uda"}, {30203, "&Si"}, {30204, "&No"}, {30205, "&Cerrar"}, {30206, "Anular"}, {30207, "&Reintentar"}, {30208, "&Ignorar"}, {30209, "&Todo"}, {30210, "&Fin"}, {30211, "< &Atr\xE1s"}, {30212, "Si&guiente >"}, {30213, "&Terminar"},
    // Ger
    {30221, "Abbrechen"}, {30222, "&Hilfe"}, {30223, "&Ja"}, {30224, "&Nein"}, {30225, "&Schlie\xDF\x65n"}, {30226, "Abbruch"}, {30227, "&Wiederholen"}, {30228, "&Ignorieren"}, {30229, "&Alle"}, {30230, "&Erledigt"}, {30231, "< &Zur\xFC\x63k"}, {30232, "&Vor >"}, {30233, "&Ende"},
    // Dan
    {30241, "Annuller"}, {30242, "&Hj\xE6lp"}, {30243, "&Ja"}, {30244, "&Nej"}, {30245, "&Luk"}, {30246, "Afbryd"}, {30247, "Pr\xF8ve igen"}, {30248, "&Ignore"}, {30249, "&Alle"}, {30250, "&F\xE6rdig"}, {30251, "< &Forrige"}, {30252, "&N\xE6ste >"}, {30253, "&Slut"},
    // Ita
    {30261, "Annulla"}, {30262, "&Aiuto"}, {30263, "&Si"}, {30264, "&No"}, {30265, "&Chiudi"}, {30266, "Abort"}, {30267, "&Riprova"}, {30268, "&Ignora"}, {30269, "&Tutti"}, {30270, "&Fatto"}, {30271, "< &Indietro"}, {30272, "&Avanti >"}, {30273, "&Fine"},
    // Swe
    {30281, "&\xC5terg\xE5"}, {30282, "&Hj\xE4lp"}, {30283, "&Ja"}, {30284, "&Nej"}, {30285, "&Avsluta"}, {30286, "&Avbryt"}, {30287, "&F\xF6rs\xF6k igen"}, {30288, "&Ignorera"}, {30289, "&Alla"}, {30290, "&F\xE4rdig"}, {30291, "&< F\xF6reg\xE5\x65nde"}, {30292, "&N\xE4sta >"}, {30293, "&Slut"},
    // Dut
    {30301, "Ann&uleren"}, {30302, "&Help"}, {30303, "&Ja"}, {30304, "&Nee"}, {30305, "&Sluiten"}, {30306, "&Afbreken"}, {30307, "Herhalen"}, {30308, "Negeren"}, {30309, "A&lle"}, {30310, "&Klaar"}, {30311, "< Vo&rige"}, {30312, "&Volgende >"}, {30313, "&Einde"},
    // Pol
    {30321, "Anuluj"}, {30322, "Pomo&c"}, {30323, "&Tak"}, {30324, "&Nie"}, {30325, "Zam&knij"}, {30326, "&Przerwij"}, {30327, "P&on\xF3w"}, {30328, "Z&ignoruj"}, {30329, "&Wszystkie"}, {30330, "&Gotowe"}, {30331, "< &Poprzedni"}, {30332, "&Nast\xEApny >"}, {30333, "&Zako\xF1\x63z"},
    // Hun
    {30341, "M\xE9gsem"}, {30342, "&S\xFAg\xF3"}, {30343, "&Igen"}, {30344, "&Nem"}, {30345, "&Bez\xE1r"}, {30346, "Elvet"}, {30347, "&\xDAjra"}, {30348, "&Kihagy"}, {30349, "&Mind"}, {30350, "&K\xE9sz"}, {30351, "< &El\xF4z\xF4"}, {30352, "&K\xF6vetkez\xF4 >"}, {30353, "&Befejez\xE9s"},
    // Tur
    {30361, "&\xDDptal"}, {30362, "&Yard\xFDm"}, {30363, "&Evet"}, {30364, "&Hay\xFDr"}, {30365, "&Kapat"}, {30366, "&Vazge\xE7"}, {30367, "Tekrar &Dene"}, {30368, "&Ald\xFDrma"}, {30369, "Hepsi"}, {30370, "Bitti"}, {30371, "< Geri"}, {30372, " > \xDDleri"}, {30373, "Son"},
    // Slk
    {30381, "&Storno"}, {30382, "&Pomoc"}, {30138, "\xC1n&o"}, {30384, "&Nie"}, {30385, "&Zatvor"}, {30386, "&Zru\x9A"}, {30387, "Z&nova"}, {30388, "&Ignoruj"}, {30389, "&V\x9A\x65tky"}, {30390, "&Hotovo"}, {30391, "< &Predch\xE1\x64zaj\xFA\x63i"}, {30392, "&Nasleduj\xFA\x63i >"}, {30393, "&Koniec"},
    };
    return strings;
}

} // namespace

// The kinds from pbkCancel (2) on come in runs of 15 languages: pbkHelpRus is 18, and (18 - 2) %
// 15 gives language 1.
int ProButtonLanguage(TProButtonKind kind) { return kind < pbkCancel ? 0 : (kind - pbkCancel) % 15; }

// For pbkHelpRus, (18 - 2) / 15 + 1 gives group 2. pbkCustom yields 0 just as pbkOk does, so
// callers that need to tell them apart must test for pbkCustom first.
int ProButtonGroup(TProButtonKind kind) { return kind < pbkCancel ? 0 : (kind - pbkCancel) / 15 + 1; }

int ProButtonCaptionId(TProButtonKind kind)
{
    if (kind == pbkCustom)
        return 0;
    // The formula would give 30100 + 20 * 14 + 3 = 30383, which has no entry in the map.
    if (kind == pbkYesSlk)
        return 30138;
    // A step of 20 leaves room for the 13 groups, so languages never overlap: pbkHelpFr is 30100 +
    // 20 * 3 + 2 = 30162.
    return 30100 + 20 * ProButtonLanguage(kind) + ProButtonGroup(kind);
}

uint32_t ProButtonCodePage(TProButtonKind kind) { return kCodePages[ProButtonLanguage(kind)]; }

QString ProButtonCaption(TProButtonKind kind)
{
    const auto it = CaptionStrings().find(ProButtonCaptionId(kind));
    // The way out for pbkCustom, whose number 0 is not in the map.
    if (it == CaptionStrings().end())
        return {};
    IconvConverter decoder("UTF-16LE", IconvCodePageName(ProButtonCodePage(kind)));
    const std::string bytes = it->second;
    const std::u16string text = decoder.DecodeToUtf16(bytes.data(), bytes.size());
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// One handler shared by all buttons; it starts empty, so Click tests it before calling.
std::function<void(int)> TProButton::ShowHelp;

TProButton::TProButton(QWidget *parent) : QPushButton(parent)
{
    // Qt makes buttons in a dialog auto-default, which lets the focused one become the default
    // button; here only an explicit setDefault should count.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { Click(); });
}

// A kind lasts only while flags and modal result match its rule. On a mismatch the stored kind
// itself becomes pbkCustom, which is why FKind is mutable, and restoring the old values afterwards
// does not bring the kind back. The caption is not compared, so a renamed OK button remains pbkOk.
TProButtonKind TProButton::GetKind() const
{
    if (FKind == pbkCustom)
        return pbkCustom;
    const GroupRule &rule = kGroups[ProButtonGroup(FKind)];
    if (isDefault() != rule.isDefault || FCancel != rule.isCancel || FModalResult != rule.modalResult)
        FKind = pbkCustom;
    return FKind;
}

void TProButton::SetKind(TProButtonKind value)
{
    if (value == FKind)
        return;
    FKind = value;
    // Going custom keeps the present caption, flags and modal result.
    if (value == pbkCustom)
        return;
    const GroupRule &rule = kGroups[ProButtonGroup(value)];
    setDefault(rule.isDefault);
    FCancel = rule.isCancel;
    // During loading only an empty caption is filled in; otherwise the kind's caption replaces the
    // text.
    if (!Loading || text().isEmpty())
        setText(ProButtonCaption(value));
    FModalResult = rule.modalResult;
}

// For a custom kind the ready-made caption is empty, so any text at all counts as custom.
bool TProButton::IsCustomCaption() const { return text() != ProButtonCaption(GetKind()); }

void TProButton::Click()
{
    const TProButtonKind kind = GetKind();
    // Without the -1 a custom button would be taken for group 0, OK.
    const int group = kind == pbkCustom ? -1 : ProButtonGroup(kind);
    if (group == kHelpGroup) {
        for (const QObject *o = this; o; o = o->parent()) {
            // The search starts with the button's own context and climbs the parents through their
            // "HelpContext" property; a parent without one reads as 0 and is passed over.
            const int context = o == this ? HelpContext : o->property("HelpContext").toInt();
            if (context != 0) {
                if (ShowHelp)
                    ShowHelp(context);
                // Finding a context ends the click even with no ShowHelp set. If none is found,
                // the button goes on like an ordinary one.
                return;
            }
        }
    } else if (group == kCloseGroup) {
        // window() returns the button itself when it is top-level; it then falls through to
        // OnClick instead of closing itself.
        if (QWidget *form = window(); form && form != this) {
            form->close();
            return;
        }
    }
    // Runs before the modal result is read, so a handler can still set that to 0 and keep the
    // dialog open.
    if (OnClick)
        OnClick(this);
    if (FModalResult != 0)
        if (auto *dialog = qobject_cast<QDialog *>(window()))
            dialog->done(FModalResult);
}
