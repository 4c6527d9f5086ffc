#pragma once
// A push button with ready-made kinds: OK, and Cancel, Help, Yes, No, Close, Abort, Retry, Ignore,
// All, Done, Back, Next and Finish, each in fifteen languages. A kind sets the caption, the default
// and cancel flags and the modal result; a Help button shows the help of the nearest help context,
// a Close button closes its window. The captions are stored as the 8-bit texts of each language's
// code page and decoded from it.
#include <QPushButton>
#include <functional>

#include "base/Classes.h"

enum TProButtonKind : uint8_t {
    pbkCustom, pbkOk,
    pbkCancel, pbkCancelRus, pbkCancelUkr, pbkCancelFr, pbkCancelPor, pbkCancelEsp, pbkCancelGer, pbkCancelDan, pbkCancelIta, pbkCancelSwe, pbkCancelDut, pbkCancelPol, pbkCancelHun, pbkCancelTur, pbkCancelSlk,
    pbkHelp, pbkHelpRus, pbkHelpUkr, pbkHelpFr, pbkHelpPor, pbkHelpEsp, pbkHelpGer, pbkHelpDan, pbkHelpIta, pbkHelpSwe, pbkHelpDut, pbkHelpPol, pbkHelpHun, pbkHelpTur, pbkHelpSlk,
    pbkYes, pbkYesRus, pbkYesUkr, pbkYesFr, pbkYesPor, pbkYesEsp, pbkYesGer, pbkYesDan, pbkYesIta, pbkYesSwe, pbkYesDut, pbkYesPol, pbkYesHun, pbkYesTur, pbkYesSlk,
    pbkNo, pbkNoRus, pbkNoUkr, pbkNoFr, pbkNoPor, pbkNoEsp, pbkNoGer, pbkNoDan, pbkNoIta, pbkNoSwe, pbkNoDut, pbkNoPol, pbkNoHun, pbkNoTur, pbkNoSlk,
    pbkClose, pbkCloseRus, pbkCloseUkr, pbkCloseFr, pbkClosePor, pbkCloseEsp, pbkCloseGer, pbkCloseDan, pbkCloseIta, pbkCloseSwe, pbkCloseDut, pbkClosePol, pbkCloseHun, pbkCloseTur, pbkCloseSlk,
    pbkAbort, pbkAbortRus, pbkAbortUkr, pbkAbortFr, pbkAbortPor, pbkAbortEsp, pbkAbortGer, pbkAbortDan, pbkAbortIta, pbkAbortSwe, pbkAbortDut, pbkAbortPol, pbkAbortHun, pbkAbortTur, pbkAbortSlk,
    pbkRetry, pbkRetryRus, pbkRetryUkr, pbkRetryFr, pbkRetryPor, pbkRetryEsp, pbkRetryGer, pbkRetryDan, pbkRetryIta, pbkRetrySwe, pbkRetryDut, pbkRetryPol, pbkRetryHun, pbkRetryTur, pbkRetrySlk,
    pbkIgnore, pbkIgnoreRus, pbkIgnoreUkr, pbkIgnoreFr, pbkIgnorePor, pbkIgnoreEsp, pbkIgnoreGer, pbkIgnoreDan, pbkIgnoreIta, pbkIgnoreSwe, pbkIgnoreDut, pbkIgnorePol, pbkIgnoreHun, pbkIgnoreTur, pbkIgnoreSlk,
    pbkAll, pbkAllRus, pbkAllUkr, pbkAllFr, pbkAllPor, pbkAllEsp, pbkAllGer, pbkAllDan, pbkAllIta, pbkAllSwe, pbkAllDut, pbkAllPol, pbkAllHun, pbkAllTur, pbkAllSlk,
    pbkDone, pbkDoneRus, pbkDoneUkr, pbkDoneFr, pbkDonePor, pbkDoneEsp, pbkDoneGer, pbkDoneDan, pbkDoneIta, pbkDoneSwe, pbkDoneDut, pbkDonePol, pbkDoneHun, pbkDoneTur, pbkDoneSlk,
    pbkPrev, pbkPrevRus, pbkPrevUkr, pbkPrevFr, pbkPrevPor, pbkPrevEsp, pbkPrevGer, pbkPrevDan, pbkPrevIta, pbkPrevSwe, pbkPrevDut, pbkPrevPol, pbkPrevHun, pbkPrevTur, pbkPrevSlk,
    pbkNext, pbkNextRus, pbkNextUkr, pbkNextFr, pbkNextPor, pbkNextEsp, pbkNextGer, pbkNextDan, pbkNextIta, pbkNextSwe, pbkNextDut, pbkNextPol, pbkNextHun, pbkNextTur, pbkNextSlk,
    pbkFinish, pbkFinishRus, pbkFinishUkr, pbkFinishFr, pbkFinishPor, pbkFinishEsp, pbkFinishGer, pbkFinishDan, pbkFinishIta, pbkFinishSwe, pbkFinishDut, pbkFinishPol, pbkFinishHun, pbkFinishTur, pbkFinishSlk,
};
inline constexpr int PRO_BUTTON_KIND_COUNT = 197;

// The language of a kind (0 none, 1 Rus ... 14 Slk) and its group (0 OK, 1 Cancel ... 13 Finish).
int ProButtonLanguage(TProButtonKind kind);
int ProButtonGroup(TProButtonKind kind);
// The string resource that holds a kind's caption (30100 + 20 x language + group, except Yes in
// Slovak, 30138), and the code page its bytes are in.
int ProButtonCaptionId(TProButtonKind kind);
uint32_t ProButtonCodePage(TProButtonKind kind);
// The caption of a kind, decoded; empty for pbkCustom.
QString ProButtonCaption(TProButtonKind kind);

class TProButton : public QPushButton {
    Q_OBJECT
public:
    explicit TProButton(QWidget *parent = nullptr);

    TProButtonKind GetKind() const;
    void SetKind(TProButtonKind value);
    QString Caption() const { return text(); }
    void SetCaption(const QString &caption) { setText(caption); }
    bool Default() const { return isDefault(); }
    void SetDefault(bool value) { setDefault(value); }
    bool Cancel() const { return FCancel; }
    void SetCancel(bool value) { FCancel = value; }
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int value) { FModalResult = value; }
    int HelpContext = 0;
    // Set while the window that holds the button is being loaded: a stored caption is kept.
    bool Loading = false;

    // Store tests of a form file: Default and Cancel, and the caption, are stored only for
    // custom buttons (or custom captions).
    bool IsCustom() const { return GetKind() == pbkCustom; }
    bool IsCustomCaption() const;

    TNotifyEvent OnClick;
    // Shows a help topic; the program sets it. Help buttons call it with the context they found.
    static std::function<void(int helpContext)> ShowHelp;

    // The button's action: Help and Close kinds act on their own; every other kind fires OnClick
    // and hands its modal result to the dialog that holds it.
    void Click();

private:
    mutable TProButtonKind FKind = pbkCustom;
    bool FCancel = false;
    int FModalResult = 0;
};
