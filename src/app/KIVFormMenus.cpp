// The main window's popup menus and the window commands among their items: the menus open under
// the skin's menu buttons, under the settings button and on the section ticker, with their items
// enabled for the recorder's state; every item runs the window command of its name.
#include "KIVMainForm.h"

#include "app/MenuButtons.h"
#include "app/MenuItemApply.h"
#include "app/ModalBoxes.h"
#include "app/MenuRules.h"
#include "app/ShellUtils.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"
#include "recorder/RecentFiles.h"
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
    {"Print1", [](TKIVForm &f, QAction *) { f.Print1Click(); }},
    {"PreviousReview1", [](TKIVForm &f, QAction *) { f.PreviousReview1Click(); }},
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
    {"Settings1", [](TKIVForm &f, QAction *) { f.Settings1Click(); }},
    {"Settings2", [](TKIVForm &f, QAction *) { f.Settings2Click(); }},
    {"Settings3", [](TKIVForm &f, QAction *) { f.Settings2Click(); }},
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

// Makes the popup menus, connects their items and the skin's menu buttons (once).
void TKIVForm::CreateMenus()
{
    if (FMenus.FileMenu)
        return;
    FMenus = CreateMainMenus(this);
    FMenus.MenuTimer = new QTimer(this);
    FMenus.MenuTimer->setInterval(2000);
    FMenus.MenuTimer->setSingleShot(true);
    connect(FMenus.MenuTimer, &QTimer::timeout, this, &TKIVForm::MenuTimerTimer);
    Window.Timer9 = new QTimer(this);
    Window.Timer9->setInterval(700);
    Window.Timer9->setSingleShot(true);
    connect(Window.Timer9, &QTimer::timeout, this, &TKIVForm::Timer9Timer);

    for (QMenu *menu : {FMenus.FileMenu, FMenus.EditMenu, FMenus.OptionsMenu, FMenus.HelpMenu, FMenus.EMailMenu,
                        FMenus.PopupMenu2, FMenus.PopupMenu3})
        ConnectMenuItems(menu);
    connect(FMenus.PopupMenu2, &QMenu::aboutToShow, this, &TKIVForm::PrepareSettingsMenu);
    connect(FMenus.OptionsMenu, &QMenu::aboutToShow, this, &TKIVForm::OptionsMenuPopup);
    connect(FMenus.EditMenu, &QMenu::aboutToShow, this, &TKIVForm::EditMenuPopup);
    connect(FMenus.EMailMenu, &QMenu::aboutToShow, this, &TKIVForm::EMailMenuPopup);

    TProImage *buttons[] = {Panel.fileButton, Panel.editButton, Panel.optionsButton, Panel.helpButton};
    for (int i = 0; i < 4; ++i) {
        if (!buttons[i])
            continue;
        buttons[i]->OnMouseEnter = [this, i](void *) { MenuButtonMouseEnter(*this, i); };
        buttons[i]->OnMouseLeave = [this, i](void *) { MenuButtonMouseLeave(*this, i); };
        buttons[i]->OnMouseDown = [this, i](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            MenuButtonMouseDown(*this, i);
        };
    }
    if (Panel.sendButton) {
        // Send is the fifth menu button: resting on it opens the e-mail menu as well.
        Panel.sendButton->setToolTip(QStringLiteral("Send File by EMail"));
        Panel.sendButton->OnMouseEnter = [this](void *) { MenuButtonMouseEnter(*this, 4); };
        Panel.sendButton->OnMouseLeave = [this](void *) { MenuButtonMouseLeave(*this, 4); };
        Panel.sendButton->OnMouseDown = [this](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            sendButtonMouseDown();
        };
    }
    if (Panel.moreButton)
        Panel.moreButton->OnMouseDown = [this](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            moreButtonMouseDown();
        };
    if (Panel.mname) {
        // The window's section menu replaces the ticker's own.
        Panel.mname->setContextMenuPolicy(Qt::PreventContextMenu);
        Panel.mname->OnMouseDown = [this](QObject *, Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
            mnameMouseDown(button);
        };
        Panel.mname->OnClick = [this](QObject *) { mnameClick(); };
    }
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            AppActivate();
        else if (state == Qt::ApplicationInactive)
            AppDeactivate();
    });
}

// Connects every item of a menu (and of its submenus) to the window command of its name.
void TKIVForm::ConnectMenuItems(QMenu *menu)
{
    for (const ItemCommand &command : kItemCommands)
        for (QAction *item : menu->findChildren<QAction *>(QString::fromLatin1(command.name)))
            connect(item, &QAction::triggered, this, [this, item, run = command.run] { run(*this, item); });
}

// ---- menu buttons ----

void TKIVForm::MenuTimerTimer() { PopupButtonMenu(); }

void TKIVForm::PopupButtonMenu()
{
    QPoint at;
    QMenu *menu = PrepareButtonMenu(*this, at);
    const int button = FMenus.FActiveMenuButton;
    // The button rests again as soon as the menu goes, before a chosen command (which may open
    // dialogs of its own) runs.
    const auto rest = connect(menu, &QMenu::aboutToHide, this, [this, button] { MenuButtonMouseLeave(*this, button); });
    menu->exec(at);
    disconnect(rest);
    MenuButtonMouseLeave(*this, button);
    // Only a menu that closes with the pointer over the button brings that report; a pointer
    // that chose an item elsewhere and comes back rests on the button anew at once.
    const QWidget *buttons[] = {Panel.fileButton, Panel.editButton, Panel.optionsButton, Panel.helpButton, Panel.sendButton};
    const QWidget *image = button >= 0 && button < 5 ? buttons[button] : nullptr;
    if (!image || !image->rect().contains(image->mapFromGlobal(QCursor::pos())))
        return;
    FMenus.FMenuClosedOnButton = button;
    // That report comes at once; a pointer that comes back to the button later rests there anew.
    QTimer::singleShot(300, this, [this, button] {
        if (FMenus.FMenuClosedOnButton == button)
            FMenus.FMenuClosedOnButton = -1;
    });
}

// ---- settings, options, edit and section menus ----

void TKIVForm::PrepareSettingsMenu()
{
    ShowButtonPicture(Panel.moreButton, false);
    ApplyMenuItemStates(this, MenuRules::SettingsMenu(MenuTransportState(*this), MenuDocumentState(*this)));
    EMailMenuPopup();
    ApplyMenuItemStates(this, MenuRules::OnTopChecks(OnTopSetting()));
}

void TKIVForm::ShowSettingsMenu(const QPoint &at)
{
    PrepareSettingsMenu();
    FMenus.PopupMenu2->exec(at);
}

void TKIVForm::moreButtonMouseDown()
{
    if (Doc().FBusy)
        return;
    ShowSettingsMenu(QCursor::pos());
    ShowButtonPicture(Panel.moreButton, false);
}

void TKIVForm::OptionsMenuPopup()
{
    const TransportState transport = MenuTransportState(*this);
    ApplyMenuItemStates(this, MenuRules::OptionsMenu(transport, MenuDocumentState(*this)));
    ApplyMenuItemStates(this, MenuRules::OnTopChecks(OnTopSetting()));
    ApplyMenuItemStates(this, MenuRules::LoopChecks(Settings.FLoopMessage));
    ApplyMenuItemStates(this, {{"TranscriptionMode1", std::nullopt, std::nullopt, Settings.FTranscription}});
}

void TKIVForm::EditMenuPopup()
{
    ApplyMenuItemStates(this, MenuRules::EditMenu(MenuTransportState(*this), MenuDocumentState(*this)));
}

void TKIVForm::PrepareSectionMenu()
{
    ApplyMenuItemStates(this, MenuRules::SectionMenu(MenuTransportState(*this), MenuDocumentState(*this)));
    CheckOneOf(this, kSpeedItems, std::clamp(Settings.FTickerSpeed, 0, 2));
    CheckOneOf(this, kDirectionItems, std::clamp(Settings.FTickerDirection, 0, 2));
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
    if (Doc().FBusy || FPlaying || FRecording)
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
    SetTopmostBand(*this, onTop);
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
    if (form.Panel.mname && !form.Panel.mname->Active())
        form.Panel.mname->SetActive(true);
    return chosen >= 0;
}
} // namespace

void TKIVForm::Slow1Click(QAction *sender)
{
    if (ChooseTickerSetting(*this, sender, kSpeedWords, kSpeedItems, Settings.FTickerSpeed, "MSpeed"))
        ApplyTickerSpeed();
}

void TKIVForm::Left1Click(QAction *sender)
{
    if (!ChooseTickerSetting(*this, sender, kDirectionWords, kDirectionItems, Settings.FTickerDirection, "MDirection"))
        return;
    ApplyTickerDirection();
    // Standing still, the ticker shows its text from the start.
    if (Settings.FTickerDirection == 2 && Panel.mname)
        SetTickerText(Panel.mname->Text().toStdString());
}

// ---- looping ----

void TKIVForm::Loop1Click() { SetLoopMessage(!Settings.FLoopMessage); }

void TKIVForm::SetLoopMessage(bool value)
{
    Settings.FLoopMessage = value;
    ApplyMenuItemStates(this, MenuRules::LoopChecks(Settings.FLoopMessage));
}

// ---- delete all sections ----

void TKIVForm::DeleteCassette1Click()
{
    if (FPlaying || FRecording)
        return;
    if (RunModalBox(*this, [this] {
            return Dialogs::MessageBox(this, QStringLiteral("Delete All Sections in Current Lecture file?"),
                                       QStringLiteral("Confirm Delete All"), mbYesNo, TMsgDlgType::mtConfirmation, mbNo);
        }) != mrYes)
        return;
    // The document's own kind and format, taken before its working files go.
    const bool ogg = Doc().CassTypeIsVorbis();
    const int32_t oggQuality = Doc().FOggQuality;
    Doc().CloseCassetteStream();
    // The empty working audio replaces the sections in one step, before anything of the document
    // changes: the section files of a compressed document go all or none, an uncompressed
    // cassette is replaced whole. One that cannot leaves every section where it was, and the user
    // learns which file and why.
    if (std::string error; !EmptyWorkingAudio(ogg, oggQuality, &error)) {
        Keys.FSkipNextKey = true;
        Dialogs::MessageBox(this, QString::fromStdString(error + "\r\nThe sections were not deleted."),
                            QStringLiteral("Cannot delete Sections!"), mbOK, TMsgDlgType::mtError);
        return;
    }
    // An empty document again, of the same kind and format; the header fields and notes stay.
    Settings.FClearNotesOnNew = false;
    EmptyCassette(ogg, oggQuality, true);
    Settings.FClearNotesOnNew = true;
    if (View.FTransport)
        View.FTransport->DocumentChanged();
    FDocument.SetModified(true);
    Doc().FVorbisRawBytesStale = true;
    MenuItemStates off;
    for (const char *name : {"delMsg", "DeleteCassette1", "ListNotations1", "RearrangeCassette1", "EnterNote1"})
        off.push_back({name, false, std::nullopt, std::nullopt});
    ApplyMenuItemStates(this, off);
    if (Panel.mname && !Panel.mname->Active()) {
        Panel.mname->SetActive(true);
        LoadTickerDirection();
    }
    Doc().CloseCassetteStream();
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
    form.Window.FAppActive = active;
    form.UpdateTrayIcon();
}
} // namespace

void TKIVForm::AppActivate() { SetAppActive(*this, true); }

void TKIVForm::AppDeactivate() { SetAppActive(*this, false); }

namespace {
// The recent files that still exist, newest first.
std::vector<std::string> RecentMenuFiles(const TKIVForm &form)
{
    RecentFiles recent([&form](const std::string &k) { return form.ReadSetting(k); },
                       [](const std::string &, const std::string &) {}, [](const std::string &p) { return FileExists(p); });
    return recent.ExistingEntries();
}
} // namespace

// The recent files after the fixed items of the File menu.
void TKIVForm::BuildRecentFilesMenu(QMenu *fileMenu)
{
    if (!fileMenu)
        return;
    const auto actions = fileMenu->actions();
    for (int i = FileMenuFixedItems; i < actions.size(); ++i) {
        fileMenu->removeAction(actions[i]);
        if (actions[i]->parent() == fileMenu && actions[i]->property("recentFile").isValid())
            actions[i]->deleteLater();
    }
    if (FPlaying || FRecording)
        return;
    const auto files = RecentMenuFiles(*this);
    if (files.empty())
        return;
    QAction *separator = fileMenu->addSeparator();
    separator->setProperty("recentFile", QString());
    separator->setParent(fileMenu);
    for (size_t k = 0; k < files.size(); ++k) {
        auto *item = new QAction(QString::fromStdString(RecentFiles::Caption(static_cast<int>(k + 1), files[k])), fileMenu);
        item->setData(QString::fromStdString(files[k]));
        item->setProperty("recentFile", QString::fromStdString(files[k]));
        connect(item, &QAction::triggered, this, [this, item]() { RecentFileClick(item); });
        fileMenu->addAction(item);
    }
}
