/*
 * Builds the settings dialog and moves values between its controls and the main form's settings.
 * The constructor makes the controls once; each show fills them again from FMain.Settings, and Ok
 * checks the entries and leaves the outcome in FOk, with the values to be read through Choice.
 * Some controls do not wait for Ok: auto-run, wheel step, recording volume, volume type and a
 * browsed logo reach the main form at once, and the Cancel handler does not put them back. With
 * the volume library in use, a timer polls the selected sound devices while the dialog is visible
 * and restarts the library when one changes.
 */
#include "app/QxSettingsForm.h"
#include "Components/Uc/UcDialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/KIVMainForm.h"
#include "app/SettingsDeviceName.h"
#include "app/SettingsScripts.h"
#include "app/ShellUtils.h"
#include "app/TempFolderUnit.h"
#include "app/VolumeApplets.h"
#include "base/Exceptions.h"
#include "platform/Dialogs.h"
#include "skins/Picture.h"

// The destructor sets this back to null when it points to the form being destroyed, so a null test
// tells whether the form is there.
TQxSettingsForm *QxSettingsForm = nullptr;

namespace {

QString latin1(const char *text) { return QString::fromLatin1(text); }

// Returns the widget it was given, with its own type, so that creating, naming and storing a
// control fit in one expression.
template <class T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(latin1(name));
    return widget;
}

QLabel *label(QWidget *parent, const char *text, const char *name = nullptr)
{
    auto *l = new QLabel(latin1(text), parent);
    if (name)
        l->setObjectName(latin1(name));
    return l;
}

QPushButton *button(QWidget *parent, const char *text, const char *name)
{
    auto *b = named(new QPushButton(latin1(text), parent), name);
    // Qt makes push buttons in a dialog auto-default, and Enter in a text field would then click
    // one of them. With this off, Enter in the logo or URL field does not close the dialog.
    b->setAutoDefault(false);
    return b;
}

QCheckBox *checkBox(QWidget *parent, const char *text, const char *name)
{
    return named(new QCheckBox(latin1(text), parent), name);
}

// The font dialog of the desktop's style: name, size and style; its writing system, when one
// was chosen, names the charset; the colour stays (the swatch chooses it).
bool RunFontDialog(QWidget *parent, TEditedFont &edited)
{
    QFont font(QString::fromStdString(edited.Name));
    // QFont does not accept a point size of zero or less, hence the floor of 1.
    font.setPointSize(std::max(1, edited.Size));
    font.setBold(edited.Style & fsBold);
    font.setItalic(edited.Style & fsItalic);
    font.setUnderline(edited.Style & fsUnderline);
    font.setStrikeOut(edited.Style & fsStrikeOut);
    QFontDialog dialog(font, parent);
    // The search for the combo box further down works only on Qt's own dialog, whose lists are
    // child widgets; a native dialog would have none to find.
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QFont chosen = dialog.selectedFont();
    edited.Name = chosen.family().toStdString();
    // pointSize is -1 for a font sized in pixels; the former size is kept then.
    edited.Size = chosen.pointSize() > 0 ? chosen.pointSize() : edited.Size;
    edited.Style = static_cast<TFontStyles>((chosen.bold() ? fsBold : 0) | (chosen.italic() ? fsItalic : 0) |
                                            (chosen.underline() ? fsUnderline : 0) | (chosen.strikeOut() ? fsStrikeOut : 0));
    // The dialog's one list of writing systems.
    if (const auto *systems = dialog.findChild<QComboBox *>())
        for (int i = 1; i < QFontDatabase::WritingSystemsCount; ++i) {
            // The count starts at 1 because 0 is the entry for any writing system. With that entry
            // selected nothing matches, and the charset stays as it was.
            const auto system = static_cast<QFontDatabase::WritingSystem>(i);
            if (systems->currentText() == QFontDatabase::writingSystemName(system)) {
                // A writing system without a matching charset also leaves the former one in place.
                if (const auto charset = WritingSystemCharset(system))
                    edited.Charset = *charset;
                break;
            }
        }
    return true;
}

} // namespace

TQxSettingsForm::TQxSettingsForm(TKIVForm &mainForm, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), FMain(mainForm)
{
    setObjectName(QStringLiteral("QxSettingsForm"));
    setWindowTitle(QStringLiteral("Settings"));
    // Read once: the layout, the captions and the polling all follow this copy, so a later change
    // of FUseVVol does not reach an existing form.
    FLibraryMode = mainForm.Volume.FUseVVol;

    // The four choosers are callables that the click handlers test before use. A cancelled one
    // returns false, or nullopt for the folder, and leaves its argument unchanged.
    ChooseFont = [this](TEditedFont &font) { return RunFontDialog(this, font); };
    ChooseColor = [this](uint32_t &color) {
        const QColor chosen = QColorDialog::getColor(ColorToQColor(color), this, QString(), QColorDialog::DontUseNativeDialog);
        // getColor reports Cancel by returning an invalid colour.
        if (!chosen.isValid())
            return false;
        color = QColorToColor(chosen);
        return true;
    };
    ChooseLogoFile = [this](std::string &fileName) {
        TUcOpenDialog dialog(this);
        dialog.SetFilter(u"Bitmap Images (*.bmp)|*.bmp");
        dialog.SetDefaultExt(u"bmp");
        dialog.SetOptions(ofFileMustExist);
        if (!dialog.Execute())
            return false;
        fileName = UTF8Encode(dialog.GetFileName());
        return true;
    };
    ChooseTempFolder = [](const std::string &start) -> std::optional<std::string> {
        TTempFolderForm picker;
        if (!start.empty() && DirectoryExists(start))
            picker.SetFolder(start);
        // The folder is tested again after the picker closes, so a path that does not exist counts
        // as no choice.
        if (picker.exec() == 1 && DirectoryExists(picker.Folder()))
            return picker.Folder();
        return std::nullopt;
    };

    // The groups must exist before the layouts below take them in and before the mode-dependent
    // part sets captions and visibility on their controls.
    BuildSystemGroup();
    BuildOptionsGroup();
    BuildRewindGroup();
    BuildFontGroup();
    BuildTempGroup();

    Button1 = button(this, "&Ok", "Button1");
    Button2 = button(this, "&Default", "Button2");
    Button4 = button(this, "&Cancel", "Button4");
    Button6 = button(this, "&Help", "Button6");
    connect(Button1, &QPushButton::clicked, this, &TQxSettingsForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TQxSettingsForm::Button2Click);
    connect(Button4, &QPushButton::clicked, this, &TQxSettingsForm::Button4Click);
    connect(Button6, &QPushButton::clicked, this, &TQxSettingsForm::Button6Click);

    auto *grid = new QGridLayout(this);
    auto *left = new QVBoxLayout;
    left->addWidget(GroupSystem);
    left->addWidget(GroupRewind);
    left->addWidget(GroupTemp);
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(GroupOptions);
    right->addWidget(GroupFont);
    right->addStretch();
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {Button1, Button2, Button4, Button6})
        buttons->addWidget(b);
    grid->addLayout(buttons, 1, 0, 1, 2);
    // Ties the dialog's size to what its layout asks for, so the user cannot resize it and hiding
    // the device controls changes the size by itself.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    timerInDev = new QTimer(this);
    timerInDev->setObjectName(QStringLiteral("timerInDev"));
    // The timer is only prepared here; FormShow starts it, and only in library mode.
    timerInDev->setInterval(1000);
    connect(timerInDev, &QTimer::timeout, this, &TQxSettingsForm::timerInDevTimer);

    // The two layouts: the device controls only with the volume-control library.
    labInDev->setVisible(FLibraryMode);
    btnInDevs->setVisible(FLibraryMode);
    btnDevs->setVisible(FLibraryMode);
    PlaceSystemControls();
    // In library mode the first radio button carries the name of the playback device in place of a
    // fixed caption, and ShowOutDeviceName keeps it current.
    if (FLibraryMode) {
        ShowInDeviceName(TVVolLibrary::DeviceText(FMain.Volume.FVVolLib.FGetSelectedInDevName));
        ShowOutDeviceName(TVVolLibrary::DeviceText(FMain.Volume.FVVolLib.FGetSelectedOutDevName));
        WaveVolumeRB->SetCaption(u"Quorvel");
    } else {
        MasterVolumeRB->SetCaption(u"Master");
        WaveVolumeRB->SetCaption(u"Wave Out");
        WaveVolumeRB->setFixedWidth(MasterVolumeRB->width());
    }
    FEditedFont = EditedFontOf(FMain.Settings);
    RefreshFontLabels();
}

// The comparison matters when a second form exists: destroying one must not clear the pointer to
// the other.
TQxSettingsForm::~TQxSettingsForm()
{
    if (QxSettingsForm == this)
        QxSettingsForm = nullptr;
}

// ---- the captioned controls the Unicode layer replaces ----

TUcLabel *TQxSettingsForm::MakeDeviceLabel(QWidget *parent)
{
    auto *l = named(new TUcLabel(parent), "labInDev");
    // A device name is shown as it is: an "&" in it marks no accelerator.
    l->SetShowAccelChar(false);
    l->SetCaption(u"<device>");
    return l;
}

TUcRadioButton *TQxSettingsForm::MakeVolumeRadioButton(QWidget *parent, const char *name)
{
    return named(new TUcRadioButton(parent), name);
}

TUcCheckBox *TQxSettingsForm::MakeTrayCheckBox(QWidget *parent)
{
    auto *box = named(new TUcCheckBox(parent), "NoTrayCB");
    box->SetCaption(u"Run without Tray Icon");
    return box;
}

// ---- construction ----

void TQxSettingsForm::BuildSystemGroup()
{
    GroupSystem = named(new QGroupBox(QStringLiteral("System Options"), this), "GroupSystem");
    QWidget *g = GroupSystem;
    // This group has no layout manager; its controls sit at fixed pixel positions. The sliders and
    // their labels get theirs from PlaceSystemControls, because their height in the group depends
    // on the mode.
    g->setFixedSize(260, 176);
    Label6 = label(g, "Suppress microphone noise level", "Label6");
    MicSensSlider = named(new QSlider(Qt::Horizontal, g), "MicSensSlider");
    MicSensSlider->setRange(0, 20);
    Label5 = label(g, "min", "Label5");
    Label4 = label(g, "max", "Label4");
    Label1 = label(g, "Recording Volume", "Label1");
    MicVolSlider = named(new QSlider(Qt::Horizontal, g), "MicVolSlider");
    MicVolSlider->setRange(0, 65535);
    // A sixteenth of the range, so sixteen page steps take the slider from one end to the other.
    MicVolSlider->setPageStep(4096);
    Label3 = label(g, "min", "Label3");
    Label2 = label(g, "max", "Label2");
    for (QLabel *l : {Label4, Label2})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    MuteMicrophoneCB = checkBox(g, "Mute", "MuteMicrophoneCB");
    MuteMicrophoneCB->setGeometry(180, 76, 70, 16);
    // The box stays hidden, though ShowMicLevel still sets its check mark.
    MuteMicrophoneCB->hide();
    labInDev = MakeDeviceLabel(g);
    labInDev->setGeometry(10, 106, 200, 16);
    btnInDevs = button(g, "...", "btnInDevs");
    btnInDevs->setGeometry(216, 103, 30, 22);
    label(g, "Mouse Wheel Resolution:")->setGeometry(10, 130, 150, 18);
    MouseWheelStepME = named(new QLineEdit(g), "MouseWheelStepME");
    // The pattern admits an empty field as well, so that the user can clear it before typing;
    // MouseWheelStepMEChange therefore has to cope with empty text.
    MouseWheelStepME->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), MouseWheelStepME));
    MouseWheelStepME->setMaxLength(4);
    MouseWheelStepME->setGeometry(162, 128, 44, 22);
    label(g, "%")->setGeometry(210, 130, 20, 18);
    label(g, "(audio ETP only)")->setGeometry(10, 150, 150, 18);

    // valueChanged fires for moves made by code as well as by the user, which is why MoveMicSlider
    // sets a mark that the handler tests.
    connect(MicVolSlider, &QSlider::valueChanged, this, &TQxSettingsForm::MicVolSliderChange);
    connect(MouseWheelStepME, &QLineEdit::textChanged, this, &TQxSettingsForm::MouseWheelStepMEChange);
    connect(btnInDevs, &QPushButton::clicked, this, &TQxSettingsForm::btnInDevsClick);
}

void TQxSettingsForm::PlaceSystemControls()
{
    // Both tables hold eight vertical positions, used in the order of the calls below. A table and
    // these calls have to be changed together; the horizontal positions and sizes are the same in
    // both modes.
    const int *tops = FLibraryMode ? LibraryTops : MixerTops;
    Label6->setGeometry(10, tops[0], 240, 14);
    MicSensSlider->setGeometry(10, tops[1], 240, 16);
    Label5->setGeometry(10, tops[2], 40, 14);
    Label4->setGeometry(210, tops[3], 40, 14);
    Label1->setGeometry(10, tops[4], 160, 14);
    MicVolSlider->setGeometry(10, tops[5], 240, 16);
    Label3->setGeometry(10, tops[6], 40, 14);
    Label2->setGeometry(210, tops[7], 40, 14);
}

void TQxSettingsForm::BuildOptionsGroup()
{
    GroupOptions = named(new QGroupBox(QStringLiteral("Options"), this), "GroupOptions");
    auto *v = new QVBoxLayout(GroupOptions);
    OpenQxForm = checkBox(GroupOptions, "Show KIV on Start", "OpenQxForm");
    AutoRunCB = checkBox(GroupOptions, "Launch KIV on StartUp", "AutoRunCB");
    PackTape = checkBox(GroupOptions, "Pack Lecture File on Delete ", "PackTape");
    NoTrayCB = MakeTrayCheckBox(GroupOptions);
    // The casts give the list a single element type; the four pointers have different classes, and
    // the loop could not deduce one from them.
    for (QWidget *w : {static_cast<QWidget *>(OpenQxForm), static_cast<QWidget *>(AutoRunCB), static_cast<QWidget *>(PackTape),
                       static_cast<QWidget *>(NoTrayCB)})
        v->addWidget(w);
    labVolumeSettings = new TUcLabel(GroupOptions);
    labVolumeSettings->SetCaption(u"Volume Settings");
    v->addWidget(labVolumeSettings);
    auto *volume = new QHBoxLayout;
    MasterVolumeRB = MakeVolumeRadioButton(GroupOptions, "MasterVolumeRB");
    WaveVolumeRB = MakeVolumeRadioButton(GroupOptions, "WaveVolumeRB");
    // ShowOutDeviceName measures against this width when it shortens the device name: 150 less 20
    // leaves 130 pixels for the text.
    MasterVolumeRB->setFixedWidth(150);
    WaveVolumeRB->setChecked(true);
    btnDevs = button(GroupOptions, "...", "btnDevs");
    btnDevs->setFixedWidth(30);
    volume->addWidget(MasterVolumeRB);
    volume->addWidget(WaveVolumeRB);
    volume->addWidget(btnDevs);
    volume->addStretch();
    v->addLayout(volume);
    v->addWidget(label(GroupOptions, "Title Image & Url:"));
    auto *logo = new QHBoxLayout;
    UserLogoE = named(new QLineEdit(GroupOptions), "UserLogoE");
    Button7 = button(GroupOptions, "Browse", "Button7");
    logo->addWidget(UserLogoE);
    logo->addWidget(Button7);
    v->addLayout(logo);
    UserURLE = named(new QLineEdit(GroupOptions), "UserURLE");
    v->addWidget(UserURLE);
    // The presses seen through the filter let a click select the whole path; see eventFilter.
    UserLogoE->installEventFilter(this);

    // clicked, unlike toggled, is not emitted by setChecked. FormShow can therefore fill the box
    // without writing the setting, while Button2Click has to call the handler itself.
    connect(AutoRunCB, &QCheckBox::clicked, this, &TQxSettingsForm::AutoRunCBClick);
    connect(MasterVolumeRB, &QRadioButton::clicked, this, &TQxSettingsForm::MasterVolumeRBClick);
    // Both radio buttons lead to one handler, which reads the new state from the buttons and not
    // from the sender.
    connect(WaveVolumeRB, &QRadioButton::clicked, this, &TQxSettingsForm::MasterVolumeRBClick);
    connect(btnDevs, &QPushButton::clicked, this, &TQxSettingsForm::btnDevsClick);
    connect(Button7, &QPushButton::clicked, this, &TQxSettingsForm::Button7Click);
}

void TQxSettingsForm::BuildRewindGroup()
{
    GroupRewind = named(new QGroupBox(QStringLiteral("Rewind Options"), this), "GroupRewind");
    auto *v = new QVBoxLayout(GroupRewind);
    AutoRewindCB = checkBox(GroupRewind, "On stop rewind to section start", "AutoRewindCB");
    v->addWidget(AutoRewindCB);
    v->addWidget(label(GroupRewind, "Instant and Playback Pause Rewind:"));
    auto *row = new QHBoxLayout;
    InstantRewindSE = named(new QSpinBox(GroupRewind), "InstantRewindSE");
    // The unit is a tenth of a second, so the range runs from none to 10 seconds and the 3 set
    // below means 0.3 seconds. FormShow replaces that 3 with the stored value.
    InstantRewindSE->setRange(0, 100);
    InstantRewindSE->setValue(3);
    row->addWidget(InstantRewindSE);
    row->addWidget(label(GroupRewind, "x  0.1 sec"));
    row->addStretch();
    v->addLayout(row);
}

void TQxSettingsForm::BuildFontGroup()
{
    GroupFont = named(new QGroupBox(QStringLiteral("Font Options"), this), "GroupFont");
    auto *grid = new QGridLayout(GroupFont);
    labFName = label(GroupFont, "", "labFName");
    labFSize = label(GroupFont, "", "labFSize");
    labFCharset = label(GroupFont, "", "labFCharset");
    labFStyle = label(GroupFont, "", "labFStyle");
    shFColor = named(new QToolButton(GroupFont), "shFColor");
    shFColor->setFixedSize(40, 16);
    shFColor->setToolTip(QStringLiteral("Choose the font colour"));
    const char *captions[] = {"Name:", "Size:", "Script:", "Style:", "Color:"};
    QWidget *values[] = {labFName, labFSize, labFCharset, labFStyle, shFColor};
    // Captions and values are paired by index, so a new row needs an entry in both arrays, a
    // higher bound here and a later grid row for the buttons below.
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(label(GroupFont, captions[i]), i, 0);
        grid->addWidget(values[i], i, 1, Qt::AlignLeft);
    }
    auto *buttons = new QHBoxLayout;
    btnSelFont = button(GroupFont, "Select Font", "btnSelFont");
    btnDefFont = button(GroupFont, "Default", "btnDefFont");
    buttons->addWidget(btnSelFont);
    buttons->addWidget(btnDefFont);
    grid->addLayout(buttons, 5, 0, 1, 2);
    connect(btnSelFont, &QPushButton::clicked, this, &TQxSettingsForm::btnSelFontClick);
    connect(btnDefFont, &QPushButton::clicked, this, &TQxSettingsForm::btnDefFontClick);
    connect(shFColor, &QToolButton::clicked, this, &TQxSettingsForm::shFColorClick);
}

void TQxSettingsForm::BuildTempGroup()
{
    GroupTemp = named(new QGroupBox(QStringLiteral("Temp Files Location"), this), "GroupTemp");
    auto *v = new QVBoxLayout(GroupTemp);
    rbCurrentTempFolder = named(new QRadioButton(QStringLiteral("Current lecture file folder"), GroupTemp), "rbCurrentTempFolder");
    rbSystemTempFolder = named(new QRadioButton(QStringLiteral("System temporary folder"), GroupTemp), "rbSystemTempFolder");
    rbCustomTempFolder = named(new QRadioButton(QStringLiteral("Custom temporary folder"), GroupTemp), "rbCustomTempFolder");
    rbCurrentTempFolder->setChecked(true);
    for (QRadioButton *rb : {rbCurrentTempFolder, rbSystemTempFolder, rbCustomTempFolder})
        v->addWidget(rb);
    auto *row = new QHBoxLayout;
    edTempFolder = named(new QLineEdit(GroupTemp), "edTempFolder");
    // The path cannot be typed; it comes from the settings or from the folder chooser. A press on
    // the enabled field opens that chooser through eventFilter.
    edTempFolder->setReadOnly(true);
    edTempFolder->installEventFilter(this);
    btnTempFolderBrowse = button(GroupTemp, "Browse", "btnTempFolderBrowse");
    row->addWidget(edTempFolder);
    row->addWidget(btnTempFolderBrowse);
    v->addLayout(row);
    // The first two choices share a handler, since both just switch the custom folder's controls
    // off.
    connect(rbCurrentTempFolder, &QRadioButton::clicked, this, &TQxSettingsForm::rbSystemTempFolderClick);
    connect(rbSystemTempFolder, &QRadioButton::clicked, this, &TQxSettingsForm::rbSystemTempFolderClick);
    connect(rbCustomTempFolder, &QRadioButton::clicked, this, &TQxSettingsForm::rbCustomTempFolderClick);
    connect(btnTempFolderBrowse, &QPushButton::clicked, this, &TQxSettingsForm::btnTempFolderBrowseClick);
}

// ---- show and hide ----

void TQxSettingsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for instance when a minimised window is
    // restored. Filling the controls then would throw away what the user has entered but not
    // confirmed.
    if (!event->spontaneous())
        FormShow();
}

void TQxSettingsForm::hideEvent(QHideEvent *event)
{
    // The same test as in showEvent, so that the poll timer stops and starts in matching pairs.
    if (!event->spontaneous())
        FormHide();
    QDialog::hideEvent(event);
}

void TQxSettingsForm::FormShow()
{
    // Set to true only by an accepted Ok, so every other way of closing leaves it false.
    FOk = false;
    const TMainSettings &s = FMain.Settings;
    UserLogoE->setText(QString::fromStdString(s.FLogo));
    UserURLE->setText(QString::fromStdString(s.FUserURL));
    for (QWidget *w : {static_cast<QWidget *>(UserLogoE), static_cast<QWidget *>(UserURLE), static_cast<QWidget *>(Button7)})
        w->setEnabled(true);

    // -1 stands for a level that could not be read, because the library lacks the function or
    // there is no mixer. MoveMicSlider ignores it and the slider keeps its place.
    int32_t level = -1;
    if (FLibraryMode) {
        if (FMain.Volume.FVVolLib.FGetDeviceInVolume)
            level = LevelToVolume(FMain.Volume.FVVolLib.FGetDeviceInVolume());
    } else if (FMain.Volume.FMixerLevels) {
        level = FMain.Volume.FMixerLevels->ReadMic();
    }
    MoveMicSlider(level);

    // Both calls are needed. Qt refuses to uncheck the checked button of an exclusive group, so
    // with Master checked and FVolumeMaster false the first call does nothing; the second checks
    // Wave, and that unchecks Master.
    MasterVolumeRB->setChecked(s.FVolumeMaster);
    WaveVolumeRB->setChecked(!s.FVolumeMaster);
    AutoRunCB->setChecked(s.FAutoRun);
    OpenQxForm->setChecked(s.FOpenQxForm);
    PackTape->setChecked(s.FPackCassette == "YES");
    NoTrayCB->setChecked(s.FNoTray);
    MicSensSlider->setValue(s.FMicSense);
    // setText fires textChanged, so when the text differs the value also passes through
    // MouseWheelStepMEChange and is written back to the settings.
    MouseWheelStepME->setText(QString::number(s.FMouseWheelStep));
    AutoRewindCB->setChecked(s.FAutoRewindOnStop);
    InstantRewindSE->setValue(s.FInstantRewindInterval);

    // Starting again from the stored font drops a selection that was left unconfirmed when the
    // dialog was last closed.
    FEditedFont = EditedFontOf(s);
    RefreshFontLabels();

    SetTempFolderControls(s.FTempFolderSelection);
    // A stored folder that no longer exists is shown as an empty field, while the radio button
    // still follows the stored mode.
    edTempFolder->setText(DirectoryExists(s.FTempFolderCustom) ? QString::fromStdString(s.FTempFolderCustom) : QString());

    if (FLibraryMode) {
        // One poll at once, as the timer's own first tick comes only after a second.
        timerInDevTimer();
        timerInDev->start();
    } else {
        timerInDev->stop();
    }
}

void TQxSettingsForm::FormHide() { timerInDev->stop(); }

void TQxSettingsForm::SetTempFolderControls(TTempFolderMode mode)
{
    rbSystemTempFolder->setChecked(mode == tfmSystem);
    rbCustomTempFolder->setChecked(mode == tfmCustom);
    // Any mode other than system or custom counts as the current folder, so exactly one of the
    // three calls passes true. That one wins in any order, because checking a button unchecks its
    // neighbours.
    rbCurrentTempFolder->setChecked(mode != tfmSystem && mode != tfmCustom);
    btnTempFolderBrowse->setEnabled(mode == tfmCustom);
    edTempFolder->setEnabled(mode == tfmCustom);
}

// ---- Ok, Cancel, Default, Help ----

TSettingsChoice TQxSettingsForm::Choice() const
{
    // Collects what the controls show without storing anything. Auto-run and the wheel step are
    // left out because their handlers have already written them to the settings.
    TSettingsChoice c;
    c.Logo = UserLogoE->text().toStdString();
    c.UserURL = UserURLFromText(UserURLE->text().toStdString());
    c.VolumeMaster = MasterVolumeRB->isChecked();
    c.OpenQxForm = OpenQxForm->isChecked();
    c.PackTape = PackTape->isChecked();
    c.NoTray = NoTrayCB->isChecked();
    c.MicSense = MicSensSlider->value();
    c.AutoRewindOnStop = AutoRewindCB->isChecked();
    c.InstantRewindInterval = InstantRewindSE->value();
    c.Font = FEditedFont;
    c.TempFolderSelection = rbSystemTempFolder->isChecked() ? tfmSystem : rbCustomTempFolder->isChecked() ? tfmCustom : tfmCurrent;
    c.TempFolder = edTempFolder->text().toStdString();
    return c;
}

bool TQxSettingsForm::IsPicture(const std::string &path) const
{
    // The test is a full load whose result is dropped: a file counts as a picture if TPicture can
    // read it without throwing an Exception.
    try {
        TPicture picture;
        picture.LoadFromFile(path);
        return true;
    } catch (const Exception &) {
        return false;
    }
}

void TQxSettingsForm::Refuse(const TSettingsRefusal &refusal)
{
    Dialogs::MessageBox(this, QString::fromStdString(refusal.message), QStringLiteral("Quorvel"), mbOK, TMsgDlgType::mtWarning);
    // The message box is modal, so the focus moves only after it has closed. The selected text can
    // then be typed over at once.
    QLineEdit *field = refusal.field == TSettingsRefusal::Logo ? UserLogoE : UserURLE;
    field->setFocus();
    field->selectAll();
}

void TQxSettingsForm::Button1Click()
{
    // The file tests are passed in as functions, so the rules for a valid choice stay apart from
    // the form. A refusal returns before done, and the dialog remains open with its entries
    // intact.
    const auto refused = CheckSettingsChoice(
        Choice(), [](const std::string &path) { return FileExists(path); },
        [this](const std::string &path) { return IsPicture(path); });
    if (refused) {
        Refuse(*refused);
        return;
    }
    // Set before done, because done hides the dialog and ends its exec; code that runs from there
    // on must already see the outcome.
    FOk = true;
    done(mrOk);
}

void TQxSettingsForm::Button4Click()
{
    FOk = false;
    done(mrCancel);
}

// Qt sends both Esc and the window's close button here, so they end the dialog exactly as Cancel
// does.
void TQxSettingsForm::reject() { Button4Click(); }

void TQxSettingsForm::Button2Click()
{
    // Puts the defaults into the controls and leaves the dialog open. Most of them wait for Ok,
    // but auto-run, the wheel step and the logo take effect here. The volume type and the text of
    // the custom folder are not touched.
    const TSettingsDefaults d = SettingsDefaults();
    OpenQxForm->setChecked(d.OpenQxForm);
    AutoRunCB->setChecked(d.AutoRun);
    // setChecked emits no clicked signal, so the setting is written by calling the handler
    // directly.
    AutoRunCBClick();
    PackTape->setChecked(d.PackTape);
    NoTrayCB->setChecked(d.NoTray);
    MicSensSlider->setValue(d.MicSense);
    // No explicit write is needed here: a changed text reaches the settings through textChanged.
    MouseWheelStepME->setText(latin1(d.MouseWheelStep));
    UserLogoE->setText(latin1(d.Logo));
    // The logo field has no change handler that stores it, so this line does what Button7Click
    // does after a browse.
    FMain.Settings.FLogo = d.Logo;
    UserURLE->setText(QString::fromStdString(d.UserURL));
    AutoRewindCB->setChecked(d.AutoRewindOnStop);
    InstantRewindSE->setValue(d.InstantRewindInterval);
    btnDefFontClick();
    SetTempFolderControls(d.TempFolderSelection);
}

void TQxSettingsForm::Button6Click() { FMain.OpenHelpPage(); }

void TQxSettingsForm::keyReleaseEvent(QKeyEvent *event)
{
    // A held key repeats as release and press pairs: only its real release counts. Alt+O, Alt+C
    // and Alt+H are the buttons' own accelerators and Esc is the dialog's.
    if (event->isAutoRepeat())
        return;
    // Alt must still be down when X comes up; if Alt is let go first, the release goes to the
    // dialog's own handling and nothing is reset.
    if (event->key() == Qt::Key_X && (event->modifiers() & Qt::AltModifier))
        Button2Click();
    else if (event->key() == Qt::Key_F1 || event->key() == Qt::Key_F11)
        Button6Click();
    else
        QDialog::keyReleaseEvent(event);
}

bool TQxSettingsForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == UserLogoE)
            QTimer::singleShot(0, UserLogoE, &QLineEdit::selectAll); // after the press placed the cursor
        else if (watched == edTempFolder && edTempFolder->isEnabled()) {
            // Returning true swallows the press, so the field does not also react to it. A press
            // on the logo field is passed on, as the field has to place its cursor before
            // everything is selected.
            btnTempFolderBrowseClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- controls that act at once ----

void TQxSettingsForm::AutoRunCBClick() { FMain.Settings.FAutoRun = AutoRunCB->isChecked(); }

void TQxSettingsForm::MicVolSliderChange(int position)
{
    // A negative mark means that the program is moving the slider. Such a move only shows a level,
    // and must not be applied as if the user had chosen it.
    if (FMicSliderTag < 0)
        return;
    FMain.ApplyMicVolume(position, true);
}

void TQxSettingsForm::MoveMicSlider(int32_t level)
{
    if (level < 0)
        return;
    // setValue calls the change handler before it returns, so the mark has to stand around exactly
    // this call. Left at -1, it would make the handler ignore the user's own moves from then on.
    FMicSliderTag = -1;
    MicVolSlider->setValue(level);
    FMicSliderTag = 0;
}

// A click on the button that is already checked also arrives here, and asks for the same type
// again.
void TQxSettingsForm::MasterVolumeRBClick() { FMain.ChangeVolumeType(!WaveVolumeRB->isChecked()); }

void TQxSettingsForm::MouseWheelStepMEChange()
{
    const TWheelStep step = WheelStepFromText(MouseWheelStepME->text().toStdString());
    FMain.Settings.FMouseWheelStep = step.Step;
    // Setting a different text calls this handler again from within itself. It comes to rest
    // because an equal text emits no signal, so a corrected text must not be corrected to yet
    // another one.
    if (step.Text)
        MouseWheelStepME->setText(QString::fromStdString(*step.Text));
}

void TQxSettingsForm::Button7Click()
{
    std::string fileName;
    // An empty file name is treated like Cancel.
    if (!ChooseLogoFile || !ChooseLogoFile(fileName) || fileName.empty())
        return;
    // The same kind of check as on Ok, but made before anything changes: a refused file leaves
    // both the field and the setting as they were.
    if (const auto refused = CheckLogo(
            fileName, [](const std::string &path) { return FileExists(path); },
            [this](const std::string &path) { return IsPicture(path); })) {
        Refuse(*refused);
        return;
    }
    UserLogoE->setText(QString::fromStdString(fileName));
    // Stored at once, whereas a path typed into the field is picked up only through Choice.
    FMain.Settings.FLogo = fileName;
}

// ---- fonts ----

void TQxSettingsForm::RefreshFontLabels()
{
    labFName->setText(QString::fromStdString(FEditedFont.Name));
    labFSize->setText(QString::number(FEditedFont.Size));
    labFStyle->setText(QString::fromStdString(TKIVForm::FontStyleText(FEditedFont.Style)));
    labFCharset->setText(FontScriptLabel(QString::fromStdString(FEditedFont.Name), FEditedFont.Charset));
    // The swatch is a tool button coloured by its style sheet; name() gives the colour in the form
    // #rrggbb, so pure red becomes #ff0000.
    shFColor->setStyleSheet(QStringLiteral("QToolButton { background-color: %1; border: 1px solid black; }")
                                .arg(ColorToQColor(FEditedFont.Color).name()));
}

void TQxSettingsForm::btnSelFontClick()
{
    // Cancel keeps the font the labels show.
    TEditedFont font = FEditedFont;
    if (!ChooseFont || !ChooseFont(font))
        return;
    FEditedFont = font;
    RefreshFontLabels();
}

void TQxSettingsForm::shFColorClick()
{
    // Works on a copy, so a cancelled dialog leaves the edited font alone. This is the only place
    // where the user picks the colour, as the font dialog does not change it.
    uint32_t color = FEditedFont.Color;
    if (!ChooseColor || !ChooseColor(color))
        return;
    FEditedFont.Color = color;
    RefreshFontLabels();
}

void TQxSettingsForm::btnDefFontClick()
{
    // The defaults are the member values of a fresh TEditedFont, and they replace the colour and
    // charset along with the name, size and style.
    FEditedFont = TEditedFont{};
    RefreshFontLabels();
}

// ---- the working files' folder ----

void TQxSettingsForm::rbSystemTempFolderClick()
{
    // Only switches the controls off; the path stays in the field and is there again when the
    // custom choice comes back.
    btnTempFolderBrowse->setEnabled(false);
    edTempFolder->setEnabled(false);
}

void TQxSettingsForm::rbCustomTempFolderClick()
{
    btnTempFolderBrowse->setEnabled(true);
    edTempFolder->setEnabled(true);
}

void TQxSettingsForm::btnTempFolderBrowseClick()
{
    if (!ChooseTempFolder)
        return;
    const std::string shown = edTempFolder->text().toStdString();
    // A shown path that no longer exists is replaced by an empty start, and a cancelled choice
    // keeps the text in the field.
    if (const auto folder = ChooseTempFolder(DirectoryExists(shown) ? shown : std::string()))
        edTempFolder->setText(QString::fromStdString(*folder));
}

// ---- the sound devices ----

void TQxSettingsForm::btnInDevsClick() { OpenVolumeApplet(VolumeApplet::Recording); }

void TQxSettingsForm::btnDevsClick() { OpenVolumeApplet(VolumeApplet::Playback); }

void TQxSettingsForm::OpenVolumeApplet(VolumeApplet applet)
{
    // The result is the text of the failure; an empty string means that the applet was started.
    const QString failure = StartVolumeApplet(applet);
    if (!failure.isEmpty())
        Dialogs::MessageBox(this, failure, QStringLiteral("Volume Control"), mbOK, TMsgDlgType::mtWarning);
}

void TQxSettingsForm::ShowMicLevel(int32_t level, int32_t mute)
{
    // A negative level leaves the slider where it is, just as a mute value of -1 leaves the check
    // box, so a caller can report one without the other.
    MoveMicSlider(level);
    if (mute != -1)
        MuteMicrophoneCB->setChecked(mute == 0);
}

void TQxSettingsForm::ShowInDeviceName(const std::u16string &name)
{
    // The full name is remembered while the label gets a version shortened to its width, so the
    // stored name is never the cut one.
    FLastInDevName = name;
    const QFontMetrics metrics(font());
    labInDev->SetCaption(QStringToWide(ShortenDeviceName(QString::fromStdU16String(name), labInDev->width(),
                                                         [&metrics](const QString &text) { return metrics.horizontalAdvance(text); })));
}

void TQxSettingsForm::ShowOutDeviceName(const std::u16string &name)
{
    // Without the library this button keeps its fixed caption, which a device name must not
    // replace.
    if (!FLibraryMode)
        return;
    FLastOutDevName = name;
    const QFontMetrics metrics(font());
    MasterVolumeRB->SetCaption(QStringToWide(ShortenDeviceName(QString::fromStdU16String(name), MasterVolumeRB->width() - 20,
                                                               [&metrics](const QString &text) { return metrics.horizontalAdvance(text); })));
}

void TQxSettingsForm::timerInDevTimer()
{
    TVVolLibrary &lib = FMain.Volume.FVVolLib;
    // All four texts are fetched before anything is compared, so a restart at the end does not
    // disturb the values used in this poll.
    const std::u16string inName = TVVolLibrary::DeviceText(lib.FGetSelectedInDevName);
    const std::u16string inId = TVVolLibrary::DeviceText(lib.FGetSelectedInDevID);
    const std::u16string outName = TVVolLibrary::DeviceText(lib.FGetSelectedOutDevName);
    const std::u16string outId = TVVolLibrary::DeviceText(lib.FGetSelectedOutDevID);
    // The first poll after the dialog was made always restarts the library.
    bool changed = !FPolled;
    FPolled = true;
    // Changes are judged by the id and not by the name, so two devices with the same name are told
    // apart, and a changed name alone updates the caption without a restart.
    if (inId != FLastInDevID) {
        FLastInDevID = inId;
        changed = true;
    }
    if (outId != FLastOutDevID) {
        FLastOutDevID = outId;
        changed = true;
    }
    // The names are set at every poll, even when the ids are unchanged.
    ShowInDeviceName(inName);
    ShowOutDeviceName(outName);
    // One restart serves both directions, even if the recording and playback devices changed
    // within the same second.
    if (changed)
        RestartVolumeLibrary();
}

void TQxSettingsForm::RestartVolumeLibrary()
{
    TVolumeState &v = FMain.Volume;
    // The running instance is ended before a new one starts on the same context. Each function is
    // tested separately, as the library may provide one without the other.
    if (v.FVVolLib.FKillVVol)
        v.FVVolLib.FKillVVol(v.FVVolContext);
    // The main window's handle is passed as a number converted from its text, with 0 if the text
    // is not a number, along with the three message codes for volume, playback device and
    // recording device changes.
    if (v.FVVolLib.FInitVVol)
        v.FVVolLib.FInitVVol(StrToInt64Def(FMain.HandleText(), 0), v.FVVolContext, WM_VOLUMECHANGED, WM_OUTDEVICECHANGED,
                             WM_INDEVICECHANGED);
}
