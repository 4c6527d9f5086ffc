// The main window's popup menus and the window commands among their items: the menus open under
// the skin's menu buttons, under the settings button and on the section ticker, with their items
// enabled for the recorder's state; every item runs the window command of its name.
#include "KIVMainForm.h"

#include "app/MenuItemApply.h"
#include "app/MenuRules.h"
#include "app/ShellUtils.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"
#include "recorder/Transport.h"
#include "skins/Marquee.h"
#include "skins/ProControls.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>

namespace {

// Item name -> window command. Items of one name in several menus run the same command.
struct ItemCommand {
    const char *name;
    void (*run)(TKIVForm &form, QAction *item);
};

const ItemCommand kItemCommands[] = {
    // File
    {"New1", [](TKIVForm &f, QAction *) { f.New1Click(); }},
    {"Open2", [](TKIVForm &f, QAction *) { f.Open2Click(); }},
    {"Save1", [](TKIVForm &f, QAction *) { f.Save1Click(); }},
    {"SaveAs1", [](TKIVForm &f, QAction *) { f.SaveAs1Click(); }},
    {"Close1", [](TKIVForm &f, QAction *) { f.Close1Click(); }},
    {"Export1", [](TKIVForm &f, QAction *) { f.Export1Click(); }},
    {"Import1", [](TKIVForm &f, QAction *) { f.Import1Click(); }},
    {"Exit2", [](TKIVForm &f, QAction *) { f.Exit1Click(); }},
    {"Exit1", [](TKIVForm &f, QAction *) { f.Exit1Click(); }},
    // Edit
    {"Cut1", [](TKIVForm &f, QAction *) { f.Cut1Click(); }},
    {"Copy1", [](TKIVForm &f, QAction *) { f.Copy1Click(); }},
    {"Paste1", [](TKIVForm &f, QAction *) { f.Paste1Click(); }},
    {"AudioEditor1", [](TKIVForm &f, QAction *) { f.AudioEditor1Click(); }},
    // Options and settings
    {"Compress1", [](TKIVForm &f, QAction *) { f.Compress1Click(); }},
    {"Compress2", [](TKIVForm &f, QAction *) { f.Compress1Click(); }},
    {"AlwaysonTop1", [](TKIVForm &f, QAction *) { f.AlwaysonTop1Click(); }},
    {"AlwaysonTop2", [](TKIVForm &f, QAction *) { f.AlwaysonTop1Click(); }},
    {"AlwaysonTop3", [](TKIVForm &f, QAction *) { f.AlwaysonTop1Click(); }},
    {"Loop1", [](TKIVForm &f, QAction *) { f.Loop1Click(); }},
    {"Loop2", [](TKIVForm &f, QAction *) { f.Loop1Click(); }},
    {"TranscriptionMode1", [](TKIVForm &f, QAction *) { f.TranscriptionMode1Click(); }},
    {"TranscriptionMode2", [](TKIVForm &f, QAction *) { f.TranscriptionMode1Click(); }},
    {"TranscriptionSettings1", [](TKIVForm &f, QAction *) { f.TranscriptionSettings1Click(); }},
    // Help
    {"EMailAll1", [](TKIVForm &f, QAction *) { f.EMailAll1Click(); }},
    {"EMailAll2", [](TKIVForm &f, QAction *) { f.EMailAll1Click(); }},
    {"EMailAudio1", [](TKIVForm &f, QAction *) { f.EMailAudio1Click(); }},
    {"EMailAudio2", [](TKIVForm &f, QAction *) { f.EMailAudio1Click(); }},
    {"EMailText1", [](TKIVForm &f, QAction *) { f.EMailText1Click(); }},
    {"EMailText2", [](TKIVForm &f, QAction *) { f.EMailText1Click(); }},
    {"Help1", [](TKIVForm &f, QAction *) { f.Help1Click(); }},
    {"Help2", [](TKIVForm &f, QAction *) { f.Help1Click(); }},
    {"Help3", [](TKIVForm &f, QAction *) { f.Help1Click(); }},
    {"Homepage1", [](TKIVForm &f, QAction *) { f.Homepage1Click(); }},
    {"Homepage2", [](TKIVForm &f, QAction *) { f.Homepage1Click(); }},
    {"Support1", [](TKIVForm &f, QAction *) { f.Support1Click(); }},
    {"Support2", [](TKIVForm &f, QAction *) { f.Support1Click(); }},
    {"Mixer1", [](TKIVForm &f, QAction *) { f.Mixer1Click(); }},
    {"Mixer2", [](TKIVForm &f, QAction *) { f.Mixer1Click(); }},
    {"Playback1", [](TKIVForm &f, QAction *) { f.Playback1Click(); }},
    {"Playback2", [](TKIVForm &f, QAction *) { f.Playback1Click(); }},
    {"Recording1", [](TKIVForm &f, QAction *) { f.Recording1Click(); }},
    {"Recording2", [](TKIVForm &f, QAction *) { f.Recording1Click(); }},
    {"About1", [](TKIVForm &f, QAction *) { f.About1Click(); }},
    {"About2", [](TKIVForm &f, QAction *) { f.About1Click(); }},
    {"About3", [](TKIVForm &f, QAction *) { f.About1Click(); }},
    {"Shortcuts1", [](TKIVForm &f, QAction *) { f.Shortcuts1Click(); }},
    {"AvailableSpace1", [](TKIVForm &f, QAction *) { f.AvailableSpace1Click(); }},
    {"AvailableSpace2", [](TKIVForm &f, QAction *) { f.AvailableSpace1Click(); }},
    {"AvailableShortcuts1", [](TKIVForm &f, QAction *) { f.Shortcuts1Click(); }},
    // The tray's own items
    {"ShowMainWindow1", [](TKIVForm &f, QAction *) { f.ShowMainForm(); }},
    {"Record1", [](TKIVForm &f, QAction *) { f.Record1Click(); }},
    {"Play1", [](TKIVForm &f, QAction *) { f.Play1Click(); }},
    // Sections and the ticker
    {"delMsg", [](TKIVForm &f, QAction *) { f.delMsgClick(); }},
    {"DeleteCassette1", [](TKIVForm &f, QAction *) { f.DeleteCassette1Click(); }},
    {"RearrangeCassette1", [](TKIVForm &f, QAction *) { f.RearrangeCassette1Click(); }},
    {"ListNotations1", [](TKIVForm &f, QAction *) { f.ListNotations1Click(); }},
    {"EnterNote1", [](TKIVForm &f, QAction *) { f.EnterNote1Click(); }},
    {"Slow1", [](TKIVForm &f, QAction *a) { f.Slow1Click(a); }},
    {"Medium1", [](TKIVForm &f, QAction *a) { f.Slow1Click(a); }},
    {"Fast1", [](TKIVForm &f, QAction *a) { f.Slow1Click(a); }},
    {"Left1", [](TKIVForm &f, QAction *a) { f.Left1Click(a); }},
    {"Right1", [](TKIVForm &f, QAction *a) { f.Left1Click(a); }},
    {"None1", [](TKIVForm &f, QAction *a) { f.Left1Click(a); }},
};

const char *const kSpeedItems[] = {"Slow1", "Medium1", "Fast1"};
const char *const kDirectionItems[] = {"Left1", "Right1", "None1"};
const char *const kSpeedWords[] = {"Slow", "Medium", "Fast"};
const char *const kDirectionWords[] = {"Left", "Right", "None"};

// Checks the item of one of three choices and clears the other two.
void CheckOneOf(QObject *root, const char *const (&items)[3], int chosen)
{
    MenuItemStates checks;
    for (int i = 0; i < 3; ++i)
        checks.push_back({items[i], std::nullopt, std::nullopt, i == chosen});
    ApplyMenuItemStates(root, checks);
}

int WordIndex(const char *const (&words)[3], const std::string &word)
{
    for (int i = 0; i < 3; ++i)
        if (word == words[i])
            return i;
    return -1;
}

} // namespace

void TKIVForm::CreateMenus()
{
    if (FMenus.FileMenu)
        return;
    FMenus = CreateMainMenus(this);
    MenuTimer = new QTimer(this);
    MenuTimer->setInterval(2000);
    MenuTimer->setSingleShot(true);
    connect(MenuTimer, &QTimer::timeout, this, &TKIVForm::MenuTimerTimer);
    Timer9 = new QTimer(this);
    Timer9->setInterval(700);
    Timer9->setSingleShot(true);
    connect(Timer9, &QTimer::timeout, this, &TKIVForm::Timer9Timer);

    for (QMenu *menu : {FMenus.FileMenu, FMenus.EditMenu, FMenus.OptionsMenu, FMenus.HelpMenu, FMenus.EMailMenu,
                        FMenus.PopupMenu2, FMenus.PopupMenu3})
        ConnectMenuItems(menu);
    connect(FMenus.PopupMenu2, &QMenu::aboutToShow, this, &TKIVForm::PrepareSettingsMenu);
    connect(FMenus.OptionsMenu, &QMenu::aboutToShow, this, &TKIVForm::OptionsMenuPopup);
    connect(FMenus.EditMenu, &QMenu::aboutToShow, this, &TKIVForm::EditMenuPopup);

    TProImage *buttons[] = {fileButton, editButton, optionsButton, helpButton};
    for (int i = 0; i < 4; ++i) {
        if (!buttons[i])
            continue;
        buttons[i]->OnMouseEnter = [this, i](void *) { MenuButtonMouseEnter(i); };
        buttons[i]->OnMouseLeave = [this, i](void *) { MenuButtonMouseLeave(i); };
        buttons[i]->OnMouseDown = [this, i](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            MenuButtonMouseDown(i);
        };
    }
    if (sendButton)
        sendButton->OnMouseDown = [this](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            sendButtonMouseDown();
        };
    if (moreButton)
        moreButton->OnMouseDown = [this](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            moreButtonMouseDown();
        };
    if (mname) {
        // The window's section menu replaces the ticker's own.
        mname->setContextMenuPolicy(Qt::PreventContextMenu);
        mname->OnMouseDown = [this](QObject *, Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
            mnameMouseDown(button);
        };
        mname->OnClick = [this](QObject *) { mnameClick(); };
    }
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            AppActivate();
        else if (state == Qt::ApplicationInactive)
            AppDeactivate();
    });
}

void TKIVForm::ConnectMenuItems(QMenu *menu)
{
    for (const ItemCommand &command : kItemCommands)
        for (QAction *item : menu->findChildren<QAction *>(QString::fromLatin1(command.name)))
            connect(item, &QAction::triggered, this, [this, item, run = command.run] { run(*this, item); });
}

namespace {

TransportState MenuTransportState(const TKIVForm &form)
{
    TransportState t;
    t.playing = form.FPlaying;
    t.recording = form.FRecording;
    if (form.FTransport) {
        t.playPaused = form.FTransport->Player.PlayPaused;
        t.recordPaused = form.FTransport->Recorder.RecordPaused;
    }
    return t;
}

DocumentState MenuDocumentState(const TKIVForm &form)
{
    DocumentState d;
    d.cassetteIn = form.FCassetteIn;
    d.sectionCount = form.FSectionCount;
    d.hasAudio = form.FCassetteIn && form.FSectionCount > 0;
    d.hasText = !form.IsTextEmpty();
    d.vorbis = form.FDocument.FCassTypeIsVorbis;
    d.currentSectionEmpty = form.FMessageStart == form.FMessageEnd;
    return d;
}

} // namespace

// ---- menu buttons ----

namespace {
TProImage *MenuButton(TKIVForm &form, int button)
{
    TProImage *buttons[] = {form.fileButton, form.editButton, form.optionsButton, form.helpButton, form.sendButton};
    return button >= 0 && button < 5 ? buttons[button] : nullptr;
}
} // namespace

void TKIVForm::MenuButtonMouseEnter(int button)
{
    // The window system reports the pointer entering again when a popup closes over the button.
    if (FMenuClosedOnButton == button)
        return;
    FActiveMenuButton = uint8_t(button);
    MenuTimer->start();
    ShowButtonPicture(MenuButton(*this, button), true);
}

void TKIVForm::MenuButtonMouseLeave(int button)
{
    FMenuClosedOnButton = -1;
    MenuTimer->stop();
    ShowButtonPicture(MenuButton(*this, button), false);
}

void TKIVForm::MenuButtonMouseDown(int button)
{
    FMenuClosedOnButton = -1;
    if (FActiveMenuButton != button)
        MenuButtonMouseEnter(button);
    PopupButtonMenu();
}

void TKIVForm::MenuTimerTimer() { PopupButtonMenu(); }

QMenu *TKIVForm::PrepareButtonMenu(QPoint &at)
{
    ApplyMenuItemStates(this, MenuRules::FileMenu(MenuTransportState(*this), MenuDocumentState(*this)));
    MenuTimer->stop();
    QMenu *menus[] = {FMenus.FileMenu, FMenus.EditMenu, FMenus.OptionsMenu, FMenus.HelpMenu, FMenus.EMailMenu};
    const int index = FActiveMenuButton < 5 ? FActiveMenuButton : 0;
    if (index == 0)
        BuildRecentFilesMenu(FMenus.FileMenu);
    // Under the button: its bottom-left corner on the screen.
    if (TProImage *button = MenuButton(*this, index))
        at = button->mapToGlobal(QPoint(0, button->height()));
    else
        at = QCursor::pos();
    return menus[index];
}

void TKIVForm::PopupButtonMenu()
{
    QPoint at;
    QMenu *menu = PrepareButtonMenu(at);
    const int button = FActiveMenuButton;
    // The button rests again as soon as the menu goes, before a chosen command (which may open
    // dialogs of its own) runs.
    const auto rest = connect(menu, &QMenu::aboutToHide, this, [this, button] { MenuButtonMouseLeave(button); });
    menu->exec(at);
    disconnect(rest);
    MenuButtonMouseLeave(button);
    FMenuClosedOnButton = button;
}

// ---- settings, options, edit and section menus ----

void TKIVForm::PrepareSettingsMenu()
{
    ShowButtonPicture(moreButton, false);
    ApplyMenuItemStates(this, MenuRules::SettingsMenu(MenuTransportState(*this), MenuDocumentState(*this)));
    ApplyMenuItemStates(this, MenuRules::OnTopChecks(OnTopSetting()));
}

void TKIVForm::ShowSettingsMenu(const QPoint &at)
{
    PrepareSettingsMenu();
    FMenus.PopupMenu2->exec(at);
}

QPoint TKIVForm::SettingsMenuPoint() const
{
    return moreButton ? moreButton->mapToGlobal(QPoint(0, 0)) : mapToGlobal(QPoint(0, 0));
}

void TKIVForm::moreButtonMouseDown()
{
    if (FBusy)
        return;
    ShowSettingsMenu(QCursor::pos());
    ShowButtonPicture(moreButton, false);
}

void TKIVForm::OptionsMenuPopup()
{
    const TransportState transport = MenuTransportState(*this);
    ApplyMenuItemStates(this, MenuRules::OptionsMenu(transport, MenuDocumentState(*this)));
    ApplyMenuItemStates(this, MenuRules::OnTopChecks(OnTopSetting()));
    ApplyMenuItemStates(this, MenuRules::LoopChecks(FLoopMessage));
    ApplyMenuItemStates(this, {{"TranscriptionMode1", std::nullopt, std::nullopt, FTranscription}});
}

void TKIVForm::EditMenuPopup()
{
    ApplyMenuItemStates(this, MenuRules::EditMenu(MenuTransportState(*this), MenuDocumentState(*this)));
}

void TKIVForm::PrepareSectionMenu()
{
    ApplyMenuItemStates(this, MenuRules::SectionMenu(MenuTransportState(*this), MenuDocumentState(*this)));
    CheckOneOf(this, kSpeedItems, std::clamp(FTickerSpeed, 0, 2));
    CheckOneOf(this, kDirectionItems, std::clamp(FTickerDirection, 0, 2));
}

void TKIVForm::mnameMouseDown(Qt::MouseButton button)
{
    PrepareSectionMenu();
    if (button != Qt::RightButton)
        return;
    FMenus.PopupMenu3->exec(QCursor::pos());
    SaveSettings();
}

void TKIVForm::mnameClick()
{
    if (FBusy || FPlaying || FRecording)
        return;
    EnterNote1Click();
}

// ---- always on top ----

bool TKIVForm::OnTopSetting() const { return ReadSetting("OnTop") == "ON"; }

void TKIVForm::AlwaysonTop1Click()
{
    // The clicked item has toggled itself; refused, every item shows the setting again.
    if (MenuRules::CanToggleOnTop(MenuTransportState(*this)))
        WriteSetting("OnTop", OnTopSetting() ? "OFF" : "ON");
    ApplyOnTop();
}

void TKIVForm::ApplyOnTop()
{
    const bool onTop = OnTopSetting();
    ApplyMenuItemStates(this, MenuRules::OnTopChecks(onTop));
    SetTopmostBand(onTop);
    WriteSetting("KIVHandle", HandleText());
}

// ---- ticker speed and direction ----

namespace {
// Takes the chosen item's word into the field and the setting and checks that item alone;
// false when the caption names none of the three.
bool ChooseTickerSetting(TKIVForm &form, QAction *sender, const char *const (&words)[3],
                         const char *const (&items)[3], int &field, const char *setting)
{
    const int chosen = WordIndex(words, StripAmpersands(sender->text().toStdString()));
    if (chosen >= 0) {
        field = chosen;
        form.WriteSetting(setting, words[chosen]);
    }
    CheckOneOf(&form, items, std::clamp(field, 0, 2));
    // A stopped ticker starts again.
    if (form.mname && !form.mname->Active())
        form.mname->SetActive(true);
    return chosen >= 0;
}
} // namespace

void TKIVForm::Slow1Click(QAction *sender)
{
    if (ChooseTickerSetting(*this, sender, kSpeedWords, kSpeedItems, FTickerSpeed, "MSpeed"))
        ApplyTickerSpeed();
}

void TKIVForm::Left1Click(QAction *sender)
{
    if (!ChooseTickerSetting(*this, sender, kDirectionWords, kDirectionItems, FTickerDirection, "MDirection"))
        return;
    ApplyTickerDirection();
    // Standing still, the ticker shows its text from the start.
    if (FTickerDirection == 2 && mname)
        mname->SetText(mname->Text());
}

// ---- looping ----

void TKIVForm::Loop1Click() { SetLoopMessage(!FLoopMessage); }

void TKIVForm::SetLoopMessage(bool value)
{
    FLoopMessage = value;
    ApplyLoopMenu();
}

void TKIVForm::ApplyLoopMenu() { ApplyMenuItemStates(this, MenuRules::LoopChecks(FLoopMessage)); }

// ---- delete all sections ----

void TKIVForm::DeleteCassette1Click()
{
    if (FPlaying || FRecording)
        return;
    if (RunModalBox([this] {
            return Dialogs::MessageBox(this, QStringLiteral("Delete All Sections in Current Lecture file?"),
                                       QStringLiteral("Confirm Delete All"), mbYesNo, TMsgDlgType::mtConfirmation, mbNo);
        }) != mrYes)
        return;
    // The document's own kind and format, taken before its working files go.
    const bool ogg = CassTypeIsVorbis();
    const int32_t oggQuality = Doc().FOggQuality;
    CloseCassetteStream();
    // An empty document again, of the same kind and format; the header fields and notes stay.
    FClearNotesOnNew = false;
    EmptyCassette(ogg, oggQuality);
    FClearNotesOnNew = true;
    if (FTransport)
        FTransport->DocumentChanged();
    FDocument.SetModified(true);
    FVorbisRawBytesStale = true;
    MenuItemStates off;
    for (const char *name : {"delMsg", "DeleteCassette1", "ListNotations1", "RearrangeCassette1", "EnterNote1"})
        off.push_back({name, false, std::nullopt, std::nullopt});
    ApplyMenuItemStates(this, off);
    if (mname && !mname->Active()) {
        mname->SetActive(true);
        LoadTickerDirection();
    }
    CloseCassetteStream();
}

// ---- help, tray pictures ----

void TKIVForm::Help1Click() { OpenHelpPage(); }

namespace {
// Which tray picture set shows: the active one while the program has the focus. Only a visible
// window counts; going to or coming back from the tray sets it itself.
void SetAppActive(TKIVForm &form, bool active)
{
    if (!form.isVisible())
        return;
    form.FAppActive = active;
    form.UpdateTrayIcon();
}
} // namespace

void TKIVForm::AppActivate() { SetAppActive(*this, true); }

void TKIVForm::AppDeactivate() { SetAppActive(*this, false); }
