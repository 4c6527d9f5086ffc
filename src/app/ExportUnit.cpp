/*
 * Builds the export dialog in code and turns its controls into the type, scope, rate and file
 * names of an export. Prepare comes first for a document, since it fills the rate list and sets
 * which file types are offered; showing the dialog then runs FormShow, which picks the document's
 * rate from that list and sets what is enabled. While the dialog is open, toggled signals lead to
 * the Select and Enable methods, which keep dependent controls in step. The Chosen methods read
 * the controls without changing them. Save names and the start folder are remembered between
 * dialogs.
 */
#include "app/ExportUnit.h"

#include "app/ShellUtils.h"
#include "Components/Uc/UcDialogs.h"

#include "base/SysUtils.h"
#include "controls/LrSpinEdit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The two tables run in parallel: item i of cmbQuality stands for ItemRates[i], so they need the
// same length and order. The rates must also rise, because BuildRateList stops at the first one
// that already covers the document.
constexpr int32_t ItemRates[] = {11025, 22050, 32000, 44100, 48000, 88200, 96000, 192000};
constexpr const char *ItemTexts[] = {"11,025 Hz", "22,050 Hz", "32,000 Hz", "44,100 Hz",
                                     "48,000 Hz", "88,200 Hz", "96,000 Hz", "192,000 Hz"};

// A row of widgets in a plain panel.
QWidget *Panel(QWidget *parent, std::initializer_list<QWidget *> children, bool vertical = false)
{
    auto *panel = new QWidget(parent);
    QBoxLayout *layout = vertical ? static_cast<QBoxLayout *>(new QVBoxLayout(panel)) : new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *child : children) {
        // Many children are created without a parent; from here the panel owns them, and Qt
        // deletes them with the dialog.
        child->setParent(panel);
        layout->addWidget(child);
    }
    return panel;
}

QLineEdit *FileNameEdit()
{
    // The name can change only through the save dialog, never by typing. A click on the field is
    // caught in eventFilter instead.
    auto *edit = new QLineEdit;
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

} // namespace

TExportForm *ExportForm = nullptr;

// Initial marks are set before any signal is connected, so no handler runs on a half-built dialog.
// The enabled states that go with those marks are therefore set by hand here.
TExportForm::TExportForm(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Export Options"));
    auto *layout = new QVBoxLayout(this);

    ckbText = new QCheckBox(QStringLiteral("Export Text"), this);
    ckbText->setChecked(true);
    btnTextFileName = new QPushButton(QStringLiteral("Choose File Name"));
    eTextFileName = FileNameEdit();
    Panel4 = Panel(this, {btnTextFileName, eTextFileName});
    layout->addWidget(ckbText);
    layout->addWidget(Panel4);

    ckbAudio = new QCheckBox(QStringLiteral("Export Audio"), this);
    ckbAudio->setChecked(true);
    layout->addWidget(ckbAudio);
    Panel1 = new QWidget(this);
    auto *audio = new QVBoxLayout(Panel1);
    audio->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);

    GroupBox3 = new QGroupBox(QStringLiteral("File Type"), Panel1);
    rbWAV = new QRadioButton(QStringLiteral("To WAV Sound File"));
    rbWAV->setChecked(true);
    rbOGG = new QRadioButton(QStringLiteral("To OGG Sound File"));
    rbMP3 = new QRadioButton(QStringLiteral("To MP3 Sound File"));
    Label2 = new QLabel(QStringLiteral("Compression Quality:"));
    sedQuality = new TLrSpinEdit;
    sedQuality->setObjectName(QStringLiteral("sedQuality"));
    sedQuality->SetButtonKind(bkStandard);
    sedQuality->SetDecimal(1);
    sedQuality->setMaxLength(3);
    sedQuality->SetMaxValue(10);
    sedQuality->SetValue(3);
    sedQuality->setFixedWidth(56);
    Panel3 = Panel(GroupBox3, {Label2, sedQuality});
    // Matches the initial WAV mark; the quality belongs to OGG, and SelectOGG switches it on.
    Panel3->setEnabled(false);
    auto *types = new QVBoxLayout(GroupBox3);
    for (QWidget *w : {static_cast<QWidget *>(rbWAV), static_cast<QWidget *>(rbOGG), static_cast<QWidget *>(rbMP3), Panel3})
        types->addWidget(w);
    audio->addWidget(GroupBox3);

    GroupBox2 = new QGroupBox(QStringLiteral("Export Option"), Panel1);
    rbOneSection = new QRadioButton(QStringLiteral("Export Current Section"));
    rbOneSection->setChecked(true);
    rbAllSections = new QRadioButton(QStringLiteral("Export All Sections"));
    rbSingleFileOption = new QRadioButton(QStringLiteral("Export all Sections in one single file"));
    rbSingleFileOption->setChecked(true);
    rbMultiFileOption = new QRadioButton(QStringLiteral("Export Sections in separate files"));
    Panel2 = Panel(GroupBox2, {rbSingleFileOption, rbMultiFileOption}, true);
    // The file choice sits inside the section choice's box; without groups of their own the four
    // buttons would take each other's marks.
    for (auto [first, second] : {std::pair {rbOneSection, rbAllSections}, std::pair {rbSingleFileOption, rbMultiFileOption}}) {
        auto *group = new QButtonGroup(this);
        group->addButton(first);
        group->addButton(second);
    }
    // Matches the initial mark on rbOneSection: one file or several is a question only when all
    // sections are exported.
    Panel2->setEnabled(false);
    auto *scope = new QVBoxLayout(GroupBox2);
    scope->addWidget(rbOneSection);
    scope->addWidget(rbAllSections);
    scope->addWidget(Panel2);
    audio->addWidget(GroupBox2);

    GroupBox1 = new QGroupBox(QStringLiteral("Choose Quality"), Panel1);
    cmbQuality = new QComboBox(GroupBox1);
    for (const char *text : ItemTexts)
        cmbQuality->addItem(QString::fromLatin1(text));
    cb16bit = new QCheckBox(QStringLiteral("16-bit"), GroupBox1);
    cbStereo = new QCheckBox(QStringLiteral("Stereo"), GroupBox1);
    Label1 = new QLabel(QStringLiteral("(No change in Original Sound Quality)"), GroupBox1);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto *quality = new QVBoxLayout(GroupBox1);
    quality->addWidget(cmbQuality);
    quality->addWidget(cb16bit);
    quality->addWidget(cbStereo);
    quality->addWidget(Label1);
    audio->addWidget(GroupBox1);

    btnAudioFileName = new QPushButton(QStringLiteral("Choose File Name"));
    eAudioFileName = FileNameEdit();
    audio->addWidget(Panel(Panel1, {btnAudioFileName, eAudioFileName}));

    btnOk = new QPushButton(QStringLiteral("Ok"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    layout->addWidget(Panel(this, {btnOk, btnCancel}));

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Clicks and key releases of the checked buttons act alike; toggled covers both.
    connect(rbWAV, &QRadioButton::toggled, this, [this](bool on) { if (on) SelectWAV(); });
    // Changing the type toggles two buttons, the old one off and the new one on. The test on the
    // flag lets only the newly marked one act: going from WAV to OGG runs SelectOGG once and
    // SelectWAV not at all.
    connect(rbOGG, &QRadioButton::toggled, this, [this](bool on) { if (on) SelectOGG(); });
    connect(rbMP3, &QRadioButton::toggled, this, [this](bool on) { if (on) SelectMP3(); });
    connect(rbOneSection, &QRadioButton::toggled, this, [this](bool on) { if (on) EnableFileOptions(false); });
    connect(rbAllSections, &QRadioButton::toggled, this, [this](bool on) { if (on) EnableFileOptions(true); });
    connect(ckbText, &QCheckBox::toggled, this, &TExportForm::EnableTextOptions);
    connect(ckbAudio, &QCheckBox::toggled, this, &TExportForm::EnableAudioOptions);
    connect(btnTextFileName, &QPushButton::clicked, this, &TExportForm::btnTextFileNameClick);
    connect(btnAudioFileName, &QPushButton::clicked, this, &TExportForm::btnAudioFileNameClick);
    connect(cmbQuality, &QComboBox::currentIndexChanged, this, &TExportForm::UpdateQualityNote);
    connect(cb16bit, &QCheckBox::toggled, this, &TExportForm::UpdateQualityNote);
    connect(cbStereo, &QCheckBox::toggled, this, &TExportForm::UpdateQualityNote);
    eTextFileName->installEventFilter(this);
    eAudioFileName->installEventFilter(this);

    // The default save dialog. It is held in a public std::function, so a caller can put another
    // in its place as long as it keeps the same contract: fileName changes only when true is
    // returned.
    RunSaveDialog = [this](const QString &title, const QString &filter, const QString &suffix, const QString &folder,
                           QString &fileName) {
        // "Description (*.ext)" offers the files of its bracketed patterns.
        const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
        // "WAV Files (*.wav)" is cut after the bracket to "*.wav)" and then loses its last
        // character, leaving "*.wav". A filter with a bracket must therefore end with the closing
        // one; a filter without any offers all files.
        const QString patterns = open >= 0 ? filter.mid(open + 1).chopped(1) : QStringLiteral("*");
        TUcSaveDialog dialog(this);
        dialog.SetTitle(QStringToWide(title));
        // Description and pattern are joined by a bar, as in "WAV Files (*.wav)|*.wav".
        dialog.SetFilter(QStringToWide(filter + QLatin1Char('|') + patterns));
        dialog.SetDefaultExt(QStringToWide(suffix));
        dialog.SetOptions(ofOverwritePrompt);
        dialog.SetInitialDir(QStringToWide(folder));
        dialog.SetFileName(QStringToWide(fileName));
        if (!dialog.Execute())
            return false;
        fileName = WideToQString(dialog.GetFileName());
        return true;
    };
}

bool TExportForm::eventFilter(QObject *watched, QEvent *event)
{
    // A click on a file name acts as its button.
    if (event->type() == QEvent::MouseButtonRelease) {
        // The enabled test keeps the name of a switched-off export from opening a dialog. The
        // event still goes on to the base class afterwards.
        if (watched == eTextFileName && eTextFileName->isEnabled())
            btnTextFileNameClick();
        else if (watched == eAudioFileName && eAudioFileName->isEnabled())
            btnAudioFileNameClick();
    }
    return QDialog::eventFilter(watched, event);
}

void TExportForm::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TExportForm::keyReleaseEvent(QKeyEvent *event)
{
    if (!OpenHelpOnKey(event, ProgramFolder))
        QDialog::keyReleaseEvent(event);
}

// Takes over the document's format, so CassChannels, CassBits and FSampleRate must be set before
// the dialog is shown. Only the shown names are cleared; SaveTextFileName and SaveAudioFileName
// stay and are proposed again by the save dialogs.
void TExportForm::FormShow()
{
    eTextFileName->clear();
    eAudioFileName->clear();
    cbStereo->setChecked(CassChannels == 2);
    cb16bit->setChecked(CassBits > 15);
    SelectRate(FSampleRate);
    // Called directly because the controls send no signal when they already hold the values just
    // set, although the document's format behind the note may have changed.
    UpdateQualityNote();
    // A box that Prepare disabled for lack of audio or text counts as unticked, so its controls go
    // off with it.
    EnableAudioOptions(ckbAudio->isEnabled() && ckbAudio->isChecked());
    EnableTextOptions(ckbText->isEnabled() && ckbText->isChecked());
}

// Looks the rate up in the full table, not in the list on show. A rate missing from the table,
// such as 8000, gives -1, which leaves the list without a selection; ChosenRate then falls back on
// the document's own rate.
void TExportForm::SelectRate(int32_t rate)
{
    int index = -1;
    for (int i = 0; i < static_cast<int>(std::size(ItemRates)); ++i)
        if (ItemRates[i] == rate)
            index = i;
    // The list may be shorter than the table. With two items built for 22050, asking for 44100
    // finds index 3 and is brought down to 1, the highest rate on offer.
    if (index >= cmbQuality->count())
        index = cmbQuality->count() - 1;
    cmbQuality->setCurrentIndex(index);
}

int32_t TExportForm::SelectedRate() const
{
    const int index = cmbQuality->currentIndex();
    return index >= 0 && index < static_cast<int>(std::size(ItemRates)) ? ItemRates[index] : 11025;
}

void TExportForm::BuildRateList(int32_t rate)
{
    // Clearing and refilling would otherwise run UpdateQualityNote on a partly built list;
    // FormShow refreshes the note later.
    const QSignalBlocker quiet(cmbQuality);
    cmbQuality->clear();
    cmbQuality->addItem(QString::fromLatin1(ItemTexts[0]));
    // For 44100 the loop adds 22,050, 32,000 and 44,100 and stops at 48,000, as 44100 does not
    // exceed 44100. A rate between two entries gets the next one up: 12000 gives 11,025 and
    // 22,050.
    for (size_t i = 1; i < std::size(ItemRates) && rate > ItemRates[i - 1]; ++i)
        cmbQuality->addItem(QString::fromLatin1(ItemTexts[i]));
}

void TExportForm::Prepare(bool oggDocument, bool hasText, bool hasAudio, int32_t sections, int32_t rate)
{
    BuildRateList(rate);
    if (oggDocument) {
        // The mark moves before the button is hidden, so the choice never rests on a type the user
        // can't see. The toggle also runs SelectOGG, which gives the kept audio name its new
        // extension.
        if (rbMP3->isChecked())
            rbOGG->setChecked(true);
        rbMP3->hide();
        Panel3->hide();
    } else {
        rbMP3->show();
        Panel3->show();
    }
    for (auto [box, has] : {std::pair {ckbText, hasText}, std::pair {ckbAudio, hasAudio}}) {
        // Unticking first makes the later tick a real change, so toggled fires and the dependent
        // controls are enabled anew even if the box was ticked before. Without text or audio the
        // box stays unticked and disabled.
        box->setChecked(false);
        box->setEnabled(has);
        box->setChecked(box->isEnabled());
    }
    // With several sections the choice from the previous export is left as it was.
    if (sections == 1)
        rbOneSection->setChecked(true);
}

TExportType TExportForm::ChosenType() const
{
    if (rbOGG->isChecked())
        return TExportType::OGG;
    return rbMP3->isChecked() && !rbMP3->isHidden() ? TExportType::MP3 : TExportType::WAV;
}

// The file choice keeps its mark while disabled, so the section choice has to be asked first. One
// section gives MSG, all sections in a single file CST, and all in separate files ALL.
TExportScope TExportForm::ChosenScope() const
{
    if (rbOneSection->isChecked())
        return TExportScope::MSG;
    return rbSingleFileOption->isChecked() ? TExportScope::CST : TExportScope::ALL;
}

int32_t TExportForm::ChosenRate(int32_t documentRate) const
{
    // For a document at 8000 no item is selected and 8000 is returned, where SelectedRate alone
    // would give 11025.
    return cmbQuality->currentIndex() < 0 ? documentRate : SelectedRate();
}

void TExportForm::UpdateQualityNote()
{
    // All three values must match. For 2 channels, 16 bits and 44100, clearing the Stereo box
    // makes 1 against 2 and changes the note. The boxes can express only 8 or 16 bits, so a 24-bit
    // document never counts as unchanged.
    const bool same = (cbStereo->isChecked() ? 2 : 1) == CassChannels && (cb16bit->isChecked() ? 16 : 8) == CassBits
                   && SelectedRate() == FSampleRate;
    Label1->setText(same ? QStringLiteral("(No change in Original Sound Quality)")
                         : QStringLiteral("(This operation may take a while)"));
}

void TExportForm::SelectWAV()
{
    cb16bit->show();
    // isHidden tells whether the panel itself was hidden, as Prepare does for a compressed
    // document. isVisible would also be false whenever the dialog is not on screen.
    if (!Panel3->isHidden())
        EnableOggQuality(false);
    SetAudioExtension(QStringLiteral("wav"));
}

void TExportForm::SelectOGG()
{
    cb16bit->hide();
    if (!Panel3->isHidden())
        EnableOggQuality(true);
    SetAudioExtension(QStringLiteral("ogg"));
}

void TExportForm::SelectMP3()
{
    cb16bit->hide();
    // Needs no test for a hidden panel, because Prepare shows and hides Panel3 together with
    // rbMP3.
    EnableOggQuality(false);
    SetAudioExtension(QStringLiteral("mp3"));
}

void TExportForm::EnableTextOptions(bool on)
{
    for (QWidget *w : {Panel4, static_cast<QWidget *>(btnTextFileName), static_cast<QWidget *>(eTextFileName)})
        w->setEnabled(on);
}

void TExportForm::EnableFileOptions(bool on)
{
    for (QWidget *w : {Panel2, static_cast<QWidget *>(rbSingleFileOption), static_cast<QWidget *>(rbMultiFileOption)})
        w->setEnabled(on);
}

void TExportForm::EnableOggQuality(bool on)
{
    // In Qt a child disabled by its own call stays disabled when its parent is enabled again, so
    // the panel and its controls are switched together.
    for (QWidget *w : {Panel3, static_cast<QWidget *>(Label2), static_cast<QWidget *>(sedQuality)})
        w->setEnabled(on);
}

// Switches the whole audio part, then narrows the controls that hang on another choice. The order
// matters: the quality and the file choice must end up following their radio buttons, not just the
// audio box.
void TExportForm::EnableAudioOptions(bool on)
{
    for (QWidget *w : {Panel1, static_cast<QWidget *>(GroupBox1), static_cast<QWidget *>(GroupBox2),
                       static_cast<QWidget *>(GroupBox3), static_cast<QWidget *>(rbWAV), static_cast<QWidget *>(rbOGG)})
        w->setEnabled(on);
    if (!Panel3->isHidden())
        EnableOggQuality(on && rbOGG->isChecked());
    if (!rbMP3->isHidden())
        rbMP3->setEnabled(on);
    rbOneSection->setEnabled(on);
    rbAllSections->setEnabled(on);
    // With audio on but only the current section chosen, the single or separate file choice stays
    // off.
    EnableFileOptions(on && rbAllSections->isChecked());
    for (QWidget *w : {static_cast<QWidget *>(cmbQuality), static_cast<QWidget *>(cb16bit),
                       static_cast<QWidget *>(cbStereo), static_cast<QWidget *>(Label1),
                       static_cast<QWidget *>(btnAudioFileName), static_cast<QWidget *>(eAudioFileName)})
        w->setEnabled(on);
}

void TExportForm::SetAudioExtension(const QString &ext)
{
    // "Notes.wav" with "mp3" keeps the first six characters, "Notes.", and becomes "Notes.mp3". An
    // empty name, or one without a dot, is left alone.
    const int dot = SaveAudioFileName.lastIndexOf('.');
    if (dot >= 0)
        SaveAudioFileName = SaveAudioFileName.left(dot + 1) + ext;
    // An empty field means no file has been picked since the dialog was shown, so a name kept from
    // an earlier export is not put on display here.
    if (!eAudioFileName->text().isEmpty())
        eAudioFileName->setText(SaveAudioFileName);
}

// Either callback may be unset. If no stored folder exists and CurrentFolder is unset too, the
// result is an empty string.
std::string TExportForm::StartFolder() const
{
    const std::string folder = ReadExportFolder ? ReadExportFolder() : std::string();
    if (!folder.empty() && QDir(QString::fromStdString(folder)).exists())
        return folder;
    return CurrentFolder ? CurrentFolder() : std::string();
}

void TExportForm::StoreFolder(const QString &file)
{
    if (WriteExportFolder)
        WriteExportFolder(ExtractFilePath(file.toStdString()));
}

bool TExportForm::ChooseTextFile()
{
    // The kept name goes in as the proposal and comes back as the choice; on cancel neither it nor
    // the stored folder changes.
    if (!RunSaveDialog(QStringLiteral("Export Text"), QStringLiteral("Rich Text Format (*.rtf)"), QStringLiteral("rtf"),
                       QString::fromStdString(StartFolder()), SaveTextFileName))
        return false;
    StoreFolder(SaveTextFileName);
    return true;
}

bool TExportForm::ChooseAudioFile()
{
    QString filter = QStringLiteral("WAV Files (*.wav)"), ext = QStringLiteral("wav");
    if (rbMP3->isChecked()) {
        filter = QStringLiteral("MP3 Files (*.mp3)");
        ext = QStringLiteral("mp3");
    } else if (rbOGG->isChecked()) {
        filter = QStringLiteral("Ogg Vorbis Files (*.ogg)");
        ext = QStringLiteral("ogg");
    }
    // Brings the proposed name into line with the chosen type, even if an earlier dialog returned
    // it with a different ending.
    SetAudioExtension(ext);
    if (!RunSaveDialog(QStringLiteral("Export Audio"), filter, ext, QString::fromStdString(StartFolder()),
                       SaveAudioFileName))
        return false;
    StoreFolder(SaveAudioFileName);
    return true;
}

void TExportForm::btnTextFileNameClick()
{
    // Cancelling empties the field, even if it showed a name before, while the kept name remains
    // as the next proposal.
    eTextFileName->setText(ChooseTextFile() ? SaveTextFileName : QString());
}

void TExportForm::btnAudioFileNameClick()
{
    eAudioFileName->setText(ChooseAudioFile() ? SaveAudioFileName : QString());
}
