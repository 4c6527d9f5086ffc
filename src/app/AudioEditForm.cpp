// The audio editor window: its construction (skin, position field, timer and popup menu), the
// button regions, the section's length and the position shared with the main window. The rest of
// TAudioEditForm lives in files named after their job: AudioEditFormPlaying, AudioEditFormCut,
// AudioEditFormKeys, AudioEditFormMouse and AudioEditFormPaint (showing and painting).
#include "app/AudioEditForm.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include "app/AudioEditHost.h"
#include "app/AudioEditSkin.h"
#include "conversion/MvOggVorbis.h"
#include "platform/Compositor.h"
#include "platform/Dialogs.h"
#include "recorder/AudioEditOggCut.h"
#include "recorder/AudioEditPcmCut.h"
#include "recorder/LectureDocument.h"

// The table is ordered by region number, in window pixels. A number out of range gives a null
// rectangle, which contains no point, so callers need no check of their own.
QRect TAudioEditForm::RegionRect(int region)
{
    static const QRect rects[rCount] = {QRect(8, 0, 56, 32),    QRect(64, 0, 56, 32),   QRect(125, 8, 40, 28),
                                        QRect(165, 8, 40, 28),  QRect(205, 8, 40, 28),  QRect(245, 8, 40, 28),
                                        QRect(125, 41, 60, 28), QRect(185, 41, 60, 28), QRect(245, 41, 60, 28),
                                        QRect(305, 41, 60, 28), QRect(365, 41, 47, 28)};
    return region >= 0 && region < rCount ? rects[region] : QRect();
}

// The rectangles do not overlap, so the search order does not affect the result. Neighbours share
// no pixel: in the top row x = 63 is region 0 and x = 64 region 1, while x = 122 falls in a gap
// and gives rNone.
int TAudioEditForm::RegionAt(const QPoint &p) const
{
    for (int r = 0; r < rCount; ++r)
        if (RegionRect(r).contains(p))
            return r;
    return rNone;
}

// Sets up the document side first, then the skin, the position field, the timer and the menu. The
// host is kept by reference and used again in the destructor, so it must outlive the form.
TAudioEditForm::TAudioEditForm(IAudioEditHost &host, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FHost(host),
      MvOggVorbis1(std::make_unique<TMvOggVorbis>())
{
    setObjectName(QStringLiteral("AudioEditForm"));
    setWindowTitle(QStringLiteral("Audio Editor"));
    setFixedSize(AudioEditSkin::Width, AudioEditSkin::Height);
    setMouseTracking(true);
    setModal(true);
    LectureDocument &doc = FHost.Document();
    FIsOgg = doc.CassTypeIsVorbis();
    const std::string action = FHost.ReadSetting("DoubleClickAction");
    // An absent or unknown text gives 2, which the destructor writes back as "Clear". The two
    // mappings must be changed together.
    FDoubleClickAction = action == "None" ? 0 : action == "Play" ? 1 : 2;
    // Auto-rewind is off while the editor exists; the old state is remembered here for the
    // destructor to restore.
    FCreatedAutoRewind = FHost.AutoRewind();
    FHost.SetAutoRewind(false);

    const std::string folder = doc.WorkingFolder();
    // Only the cutter for the document's format is created and the other pointer stays null, so
    // code using them must branch on FIsOgg.
    if (FIsOgg)
        FOggCut = std::make_unique<AudioEditOggCut>(folder, doc.FTmpFooterFileName, doc.FMessageNumber,
                                                    doc.DocumentFormatWord());
    else
        FPcmCut = std::make_unique<AudioEditPcmCut>(folder, doc.FTmpCassetteFileName);

    // The skin: translucent where a compositor blends it, shaped to its picture otherwise.
    FSkin = AudioEditSkin::Load(QString::fromStdString(FHost.SkinFile()), [this](const QString &text) {
        Dialogs::MessageBox(this, text, QStringLiteral("Quorvel"), mbOK, TMsgDlgType::mtError);
    });
    FPictures = AudioEditSkin::LoadPictures(QString::fromStdString(FHost.SkinFile()));
    // Without a skin neither branch below applies, and the window stays a plain opaque rectangle.
    FLayered = !FSkin.isNull() && Compositor::Running();
    if (FLayered) {
        setAttribute(Qt::WA_TranslucentBackground);
    } else if (!FSkin.isNull()) {
        FRegion = AudioEditSkin::Shape(FSkin);
        setMask(FRegion);
    }

    mskEdPosition = new QLineEdit(this);
    mskEdPosition->setObjectName(QStringLiteral("mskEdPosition"));
    mskEdPosition->setGeometry(19, 46, 94, 22);
    mskEdPosition->setFrame(false);
    mskEdPosition->setInputMask(QStringLiteral("99:99:99.9"));
    mskEdPosition->setMaxLength(10);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(15);
    mskEdPosition->setFont(font);
    mskEdPosition->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(255,231,154); color: rgb(117,101,85); }"));
    // The form's eventFilter sees the field's events before the field does.
    mskEdPosition->installEventFilter(this);
    // textEdited reports only the user's typing, so the setText calls here and in ShowPosition do
    // not start this handler again.
    connect(mskEdPosition, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (PlayingUnpaused())
            return;
        // A time past the end is replaced by the end: in a section of 90 seconds, typing two
        // minutes shows the time for 90.
        if (AudioEditTime::Parse(text.toStdString()) > FModel.TotalTime()) {
            // setText moves the caret to the end, so it is put back to let the user go on typing
            // at the same place.
            const int caret = mskEdPosition->cursorPosition();
            mskEdPosition->setText(QString::fromStdString(AudioEditTime::Format(FModel.TotalTime())));
            mskEdPosition->setCursorPosition(caret);
        }
    });

    // The timer is only prepared here, not started; once running it ticks twice a second.
    AudioPosTimer = new QTimer(this);
    AudioPosTimer->setInterval(500);
    connect(AudioPosTimer, &QTimer::timeout, this, &TAudioEditForm::AudioPosTimerTimer);

    PopupMenu1 = new QMenu(this);
    auto add = [this](const char *caption, auto handler) {
        QAction *a = PopupMenu1->addAction(QString::fromLatin1(caption));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    PlaySelection1 = add("Play Selection", [this] { PlaySelection1Click(); });
    PopupMenu1->addSeparator();
    // The menu handlers that change the model finish with Moved, which brings the field, the main
    // window and the picture up to date.
    MarkBeginPosition1 = add("Mark Begin Position", [this] {
        FModel.PlaceBegin(FModel.CurPos(), FModel.CurTime());
        Moved();
    });
    MarkEndPosition1 = add("Mark End Position", [this] {
        FModel.PlaceEnd(FModel.CurPos(), FModel.CurTime());
        Moved();
    });
    PopupMenu1->addSeparator();
    ClearBeginMarker1 = add("Clear Begin Marker", [this] {
        FModel.ClearBegin();
        Moved();
    });
    ClearEndMarker1 = add("Clear End Marker", [this] {
        FModel.ClearEnd();
        Moved();
    });
    ClearMarkers1 = add("Clear Markers", [this] {
        FModel.ClearMarkers();
        Moved();
    });
    PopupMenu1->addSeparator();
    ActivateBeginMarker1 = add("Select Begin Marker", [this] {
        FModel.SetInIsSelected(true);
        Moved();
    });
    ActivateEndMarker1 = add("Select End Marker", [this] {
        FModel.SetOutIsSelected(true);
        Moved();
    });
    DeselectMarker1 = add("Deselect Marker (Esc)", [this] {
        FModel.DeselectMarkers();
        Moved();
    });
    PopupMenu1->addSeparator();
    DoubleClickAction1 = add("Double Click Action ...", [this] { DoubleClickAction1Click(); });
    // Runs just before the menu appears, so PopupMenu1Popup can prepare the entries for the
    // current state.
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TAudioEditForm::PopupMenu1Popup);
}

TAudioEditForm::~TAudioEditForm()
{
    FHost.SetAutoRewind(FCreatedAutoRewind);
    FHost.WriteSetting("DoubleClickAction",
                       FDoubleClickAction == 0 ? "None" : FDoubleClickAction == 1 ? "Play" : "Clear");
}

// The end marker is cleared once the new length is in place, since a mark made against the old
// length need not lie within the new one.
void TAudioEditForm::SetTotalTime(double seconds)
{
    FModel.SetTotalTime(seconds);
    FModel.ClearEnd();
    Moved();
}

// Ogg positions are divided as they stand, while PCM positions first lose the section's start
// offset. With 176400 bytes per second, a start of 1000 and an end of 265600 give 264600 / 176400
// = 1.5 seconds. A rate of 0 gives length 0 instead of a division by zero.
double TAudioEditForm::SectionSeconds()
{
    LectureDocument &doc = FHost.Document();
    if (FIsOgg) {
        const double raw = doc.VorbisOneSecondRawBytes();
        return raw > 0 ? static_cast<double>(doc.GetMessageEnd()) / raw : 0;
    }
    const int64_t perSecond = doc.OneSecondBytes();
    return perSecond > 0 ? static_cast<double>(doc.GetMessageEnd() - doc.GetMessageStart()) / perSecond : 0;
}

// ---- position ----

bool TAudioEditForm::PlayingUnpaused() { return FHost.Playing() && !FHost.PlayPaused(); }

// The counterpart of MainPositionTime: turns editor seconds into a document position, counted from
// the section's start for PCM.
void TAudioEditForm::SetMainPosition(double time)
{
    LectureDocument &doc = FHost.Document();
    if (FIsOgg)
        doc.SetCurrentPos(AudioEditBytes::OggPosition(doc.VorbisOneSecondRawBytes(), time));
    else
        doc.SetCurrentPos(AudioEditBytes::PcmPosition(doc.GetMessageStart(), time, doc.FSampleRate, doc.CassChannels,
                                                      doc.CassBits));
}

// With no Ogg rate known the editor's own time is returned, so its position does not jump; PCM
// without a rate gives 0.
double TAudioEditForm::MainPositionTime()
{
    LectureDocument &doc = FHost.Document();
    if (FIsOgg) {
        const double raw = doc.VorbisOneSecondRawBytes();
        return raw > 0 ? static_cast<double>(doc.GetCurrentPos()) / raw : FModel.CurTime();
    }
    const int64_t perSecond = doc.OneSecondBytes();
    return perSecond > 0 ? static_cast<double>(doc.GetCurrentPos() - doc.GetMessageStart()) / perSecond : 0;
}

void TAudioEditForm::ShowPosition()
{
    // Text being typed is not overwritten, and equal text is not set again because setText would
    // move the caret.
    if (!FTyping) {
        const QString text = QString::fromStdString(AudioEditTime::Format(FModel.CurTime()));
        if (mskEdPosition->text() != text)
            mskEdPosition->setText(text);
    }
}

// The common last step after a change of the model.
void TAudioEditForm::Moved()
{
    // A scale of 0 or less leaves nothing to draw, so a visible editor closes with mrSectionGone
    // and skips the updates. Before it is shown the same state is let through, as there is no
    // dialog to end yet.
    if (FModel.PixelsPerSecond() <= 0 && isVisible()) {
        done(mrSectionGone);
        return;
    }
    ShowPosition();
    RewindMainFromEnd();
    update();
}

void TAudioEditForm::RewindMainFromEnd()
{
    // Playback that ran to the section's end leaves the main window there; it goes back to where
    // the editor last started playing, so that the main window does not stand at the end.
    LectureDocument &doc = FHost.Document();
    // The first comparison of positions excludes an empty section, whose start is also its end.
    // Paused playback counts as stopped here.
    if (!PlayingUnpaused() && doc.GetMessageEnd() > doc.GetMessageStart()
        && doc.GetCurrentPos() == doc.GetMessageEnd())
        SetMainPosition(FPlayStartTime);
}

// Written as "not greater than 0" so that zero, negative and NaN rates all count as unknown; for
// PCM the answer is false.
bool TAudioEditForm::OggRateUnknown()
{
    return FIsOgg && !(FHost.Document().VorbisOneSecondRawBytes() > 0);
}
