#include "app/AudioEditForm.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "app/AudioEditHost.h"
#include "app/AudioEditSkin.h"
#include "app/DblClickActionForm.h"
#include "conversion/MvOggVorbis.h"
#include "platform/Compositor.h"
#include "platform/Dialogs.h"
#include "platform/UserInterface.h"
#include "recorder/AudioEditOggCut.h"
#include "recorder/AudioEditPcmCut.h"
#include "recorder/LectureDocument.h"

namespace {

constexpr int kRulerTop = 89;
constexpr int kMarkerTop = 80;
constexpr int kMarkTop = 104;
constexpr int kMarkHeight = 7;
const QRect kRulerArea(16, 89, 388, 23);

const char *const kHints[] = {"Rewind 5 sec (Alt+Up)", "Forward 5 sec (Alt+Down)", "Play (Enter, Space)",
                              "Stop (Enter, Space)", "Rewind (Up, Ctrl+Up)", "Forward (Down, Ctrl+Down)",
                              "Mark Begin Position (Ctrl+B)", "Mark End Position (Ctrl+E)", "Cut (Ctrl+X)",
                              "Undo (Ctrl+Z)", "OK"};

} // namespace

QRect TAudioEditForm::RegionRect(int region)
{
    static const QRect rects[rCount] = {QRect(8, 0, 56, 32),    QRect(64, 0, 56, 32),   QRect(125, 8, 40, 28),
                                        QRect(165, 8, 40, 28),  QRect(205, 8, 40, 28),  QRect(245, 8, 40, 28),
                                        QRect(125, 41, 60, 28), QRect(185, 41, 60, 28), QRect(245, 41, 60, 28),
                                        QRect(305, 41, 60, 28), QRect(365, 41, 47, 28)};
    return region >= 0 && region < rCount ? rects[region] : QRect();
}

int TAudioEditForm::RegionAt(const QPoint &p) const
{
    for (int r = 0; r < rCount; ++r)
        if (RegionRect(r).contains(p))
            return r;
    return rNone;
}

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
    FDoubleClickAction = action == "None" ? 0 : action == "Play" ? 1 : 2;
    FCreatedAutoRewind = FHost.AutoRewind();
    FHost.SetAutoRewind(false);

    const std::string folder = doc.WorkingFolder();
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
    mskEdPosition->installEventFilter(this);
    connect(mskEdPosition, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (PlayingUnpaused())
            return;
        if (AudioEditTime::Parse(text.toStdString()) > FModel.TotalTime()) {
            const int caret = mskEdPosition->cursorPosition();
            mskEdPosition->setText(QString::fromStdString(AudioEditTime::Format(FModel.TotalTime())));
            mskEdPosition->setCursorPosition(caret);
        }
    });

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
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TAudioEditForm::PopupMenu1Popup);
}

TAudioEditForm::~TAudioEditForm()
{
    FHost.SetAutoRewind(FCreatedAutoRewind);
    FHost.WriteSetting("DoubleClickAction",
                       FDoubleClickAction == 0 ? "None" : FDoubleClickAction == 1 ? "Play" : "Clear");
}

void TAudioEditForm::SetTotalTime(double seconds)
{
    FModel.SetTotalTime(seconds);
    FModel.ClearEnd();
    Moved();
}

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

void TAudioEditForm::SetMainPosition(double time)
{
    LectureDocument &doc = FHost.Document();
    if (FIsOgg)
        doc.SetCurrentPos(AudioEditBytes::OggPosition(doc.VorbisOneSecondRawBytes(), time));
    else
        doc.SetCurrentPos(AudioEditBytes::PcmPosition(doc.GetMessageStart(), time, doc.FSampleRate, doc.CassChannels,
                                                      doc.CassBits));
}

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
    if (!FTyping) {
        const QString text = QString::fromStdString(AudioEditTime::Format(FModel.CurTime()));
        if (mskEdPosition->text() != text)
            mskEdPosition->setText(text);
    }
}

void TAudioEditForm::Moved()
{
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
    if (!PlayingUnpaused() && doc.GetMessageEnd() > doc.GetMessageStart()
        && doc.GetCurrentPos() == doc.GetMessageEnd())
        SetMainPosition(FPlayStartTime);
}

bool TAudioEditForm::OggRateUnknown()
{
    return FIsOgg && !(FHost.Document().VorbisOneSecondRawBytes() > 0);
}

// ---- playing ----

void TAudioEditForm::PlayFrom(double time)
{
    FPlayStartTime = time;
    SetMainPosition(time);
    FModel.SetUserStartPos(FModel.CurPos());
    FModel.FinishSelection();
    AudioPosTimer->setInterval(50);
    AudioPosTimer->start();
    FHost.Play();
    Moved();
}

void TAudioEditForm::mRegPlayClick()
{
    if (PlayingUnpaused())
        return;
    LectureDocument &doc = FHost.Document();
    if (doc.GetCurrentPos() >= doc.GetMessageEnd() || FModel.CurTime() >= FModel.TotalTime())
        FModel.SetCurTime(0);
    PlayFrom(FModel.CurTime());
}

void TAudioEditForm::PlaySelection1Click()
{
    if (!FModel.AnyMarked() || PlayingUnpaused())
        return;
    FPlaySelection = true;
    const double begin = FModel.InIsMarked() ? FModel.BeginTime() : 0;
    FModel.SetCurTime(begin);
    PlayFrom(begin);
}

void TAudioEditForm::mRegPauseClick()
{
    AudioPosTimer->setInterval(500);
    FPlaySelection = false;
    if (FHost.Playing())
        FHost.Stop();
    // Without a known byte rate the edit's time is the best the editor has.
    FModel.SetCurTime(OggRateUnknown() ? AudioEditTime::Parse(mskEdPosition->text().toStdString())
                                       : MainPositionTime());
    Moved();
}

void TAudioEditForm::AudioPosTimerTimer()
{
    if (FPendingAction != 0 && !FHost.DecodeOpen()) {
        const int action = FPendingAction;
        FPendingAction = 0;
        if (action == 1)
            RunCut();
        else
            RunUndo();
    }
    if (!FHost.Playing() || FHost.PlayPaused()) {
        // Playing a selection ends with the transport, also when it ran out by itself at the
        // section's end; a drag on the ruler then selects again. A double click whose action is
        // Play sets it before its mouse-up starts playing.
        if (!FHost.Playing() && !FSelecting)
            FPlaySelection = false;
        AudioPosTimer->setInterval(500);
        FMarkVisible = !FMarkVisible;
        RewindMainFromEnd();
        update();
        return;
    }
    LectureDocument &doc = FHost.Document();
    if (doc.GetMessageEnd() <= doc.GetMessageStart()) {
        done(mrSectionGone);
        return;
    }
    if (OggRateUnknown()) {
        // The position's share of the section's bytes, on the ruler.
        const int64_t span = doc.GetMessageEnd() - doc.GetMessageStart();
        const auto pixel = static_cast<int>(std::trunc(static_cast<double>(doc.GetCurrentPos()) *
                                                       AudioEditModel::FRulerWidth / static_cast<double>(span)));
        if (!FModel.SetCurPos(pixel)) {
            done(mrSectionGone);
            return;
        }
    } else {
        FModel.SetCurTime(MainPositionTime());
    }
    AudioPosTimer->setInterval(50);
    if (FPlaySelection && FModel.CurTime() >= FModel.EndTime()) {
        AudioPosTimer->setInterval(500);
        const double end = FModel.EndTime();
        mRegPauseClick();
        FModel.SetCurTime(end);
        if (FModel.OutIsMarked())
            FModel.SetOutIsSelected(true);
    }
    FMarkVisible = true;
    Moved();
}

// ---- cut and undo ----

void TAudioEditForm::ShowError(const std::string &text)
{
    Dialogs::MessageBox(this, QString::fromStdString(text), QStringLiteral("Quorvel - Audio Editor"), mbOK,
                        TMsgDlgType::mtError);
}

void TAudioEditForm::mRegCutClick()
{
    if (!FModel.AnyMarked() || PlayingUnpaused())
        return;
    if (FHost.Playing())
        mRegPauseClick();
    if (FHost.DecodeOpen()) {
        FPendingAction = 1;
        AudioPosTimer->start();
        return;
    }
    RunCut();
}

void TAudioEditForm::mRegUndoCutClick()
{
    if (PlayingUnpaused())
        return;
    if (FHost.Playing())
        mRegPauseClick();
    if (FHost.DecodeOpen()) {
        FPendingAction = 2;
        AudioPosTimer->start();
        return;
    }
    RunUndo();
}

void TAudioEditForm::AfterEdit(double positionTime)
{
    LectureDocument &doc = FHost.Document();
    doc.FVorbisRawBytesStale = true;
    FHost.SectionChanged();
    const double total = SectionSeconds();
    FModel.AfterCut(total, positionTime);
    SetMainPosition(FModel.CurTime());
    Moved();
}

void TAudioEditForm::RunCut()
{
    LectureDocument &doc = FHost.Document();
    const double begin = FModel.InIsMarked() ? FModel.BeginTime() : 0;
    const double end = FModel.OutIsMarked() ? FModel.EndTime() : FModel.TotalTime();
    doc.CloseCassetteStream();
    TEditResult result = TEditResult::Nothing;
    std::string error;
    if (FIsOgg) {
        if (!(std::max(begin, end) > std::min(begin, end)))
            return;
        auto progress = UserInterface::Current()->MakeProgress(this);
        // "Cutting..." from the first split on, in the blue of the jobs on compressed audio.
        progress->SetColour(ProgressBlue);
        bool begun = false;
        const int64_t size = doc.GetMessageEnd();
        MvOggVorbis1->OnSplitBegin = [&](void *, int64_t) {
            if (!begun)
                progress->Begin("Cutting...", std::max<int64_t>(1, size));
            begun = true;
        };
        MvOggVorbis1->OnProgress = [&](void *, int64_t position) {
            if (begun)
                progress->SetPosition(position);
        };
        result = FOggCut->Cut(begin, end, *MvOggVorbis1);
        MvOggVorbis1->OnProgress = nullptr;
        MvOggVorbis1->OnSplitBegin = nullptr;
        if (begun)
            progress->End();
        error = FOggCut->Error();
        if (result == TEditResult::Done)
            doc.SetMessageEnd(FOggCut->NewSize());
    } else {
        const auto range = AudioEditBytes::PcmCutRange(doc.GetMessageStart(), doc.GetMessageEnd(), begin, end,
                                                        doc.FSampleRate, doc.CassChannels, doc.CassBits);
        if (range.Empty())
            return;
        auto progress = UserInterface::Current()->MakeProgress(this);
        result = FPcmCut->Cut(range.Start, range.End, progress.get());
        error = FPcmCut->Error();
        if (result == TEditResult::Done)
            doc.SetMessageEnd(doc.GetMessageEnd() - (range.End - range.Start));
    }
    if (result == TEditResult::NoRoom || result == TEditResult::Failed) {
        ShowError(error);
        return;
    }
    if (result != TEditResult::Done)
        return;
    FCutDone = true;
    FSavedBeginPixel = FModel.InIsMarked() ? FModel.BeginPixel() : 0;
    FSavedEndPixel = FModel.OutIsMarked() ? FModel.EndPixel() : AudioEditModel::FRulerWidth;
    FSavedBeginTime = begin;
    FSavedEndTime = end;
    AfterEdit(begin);
}

void TAudioEditForm::RunUndo()
{
    LectureDocument &doc = FHost.Document();
    if (!FCutDone)
        return;
    doc.CloseCassetteStream();
    TEditResult result = TEditResult::Nothing;
    std::string error;
    if (FIsOgg) {
        result = FOggCut->Undo();
        error = FOggCut->Error();
        if (result == TEditResult::Done)
            doc.SetMessageEnd(FOggCut->NewSize());
    } else {
        const int64_t length = FPcmCut->UndoLength();
        auto progress = UserInterface::Current()->MakeProgress(this);
        result = FPcmCut->Undo(progress.get());
        error = FPcmCut->Error();
        if (result == TEditResult::Done)
            doc.SetMessageEnd(doc.GetMessageEnd() + length);
    }
    if (result == TEditResult::NoRoom || result == TEditResult::Failed) {
        ShowError(error);
        return;
    }
    if (result != TEditResult::Done)
        return;
    AfterEdit(FSavedBeginTime);
    if (FSavedEndPixel - FSavedBeginPixel > 2) {
        FModel.PlaceBegin(FSavedBeginPixel, FSavedBeginTime);
        FModel.PlaceEnd(FSavedEndPixel, FSavedEndTime);
        FModel.SetInIsSelected(true);
    }
    Moved();
}

// ---- keys ----

bool TAudioEditForm::ShortCut(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier, alt = modifiers & Qt::AltModifier;
    if (ctrl && !alt && key == Qt::Key_B) {
        FModel.MarkBegin();
    } else if (ctrl && !alt && key == Qt::Key_E) {
        FModel.MarkEnd();
    } else if (alt && !ctrl && key == Qt::Key_B) {
        if (PlayingUnpaused())
            return true;
        FModel.SetInIsSelected(true);
    } else if (alt && !ctrl && key == Qt::Key_E) {
        if (PlayingUnpaused())
            return true;
        FModel.SetOutIsSelected(true);
    } else if (key == Qt::Key_Backspace && !ctrl && !alt) {
        if (FHost.Playing())
            mRegPauseClick();
        FModel.SetCurTime(FPlayStartTime);
        SetMainPosition(FModel.CurTime());
    } else if (ctrl && !alt && key == Qt::Key_X) {
        mRegCutClick();
    } else if (ctrl && !alt && key == Qt::Key_Z) {
        mRegUndoCutClick();
    } else {
        return false;
    }
    Moved();
    return true;
}

void TAudioEditForm::Step(int pixels, double seconds)
{
    if (pixels != 0)
        FModel.StepPixels(pixels);
    else
        FModel.StepSeconds(seconds);
    SetMainPosition(FModel.CurTime());
    Moved();
}

void TAudioEditForm::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const bool shift = modifiers & Qt::ShiftModifier, ctrl = modifiers & Qt::ControlModifier,
               alt = modifiers & Qt::AltModifier;
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        if (PlayingUnpaused())
            mRegPauseClick();
        else
            mRegPlayClick();
        return;
    }
    if (PlayingUnpaused())
        return;
    switch (key) {
    case Qt::Key_Escape:
        FModel.DeselectMarkers();
        Moved();
        return;
    case Qt::Key_Shift:
        StartKeyboardSelection();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int sign = key == Qt::Key_Up ? -1 : 1;
        if (shift) {
            StartKeyboardSelection();
            FModel.SetUserEndPos(FModel.UserEndPos() + sign);
            Moved();
        } else if (ctrl && alt) {
            Step(0, sign * 10.0);
        } else if (alt) {
            Step(0, sign * 5.0);
        } else if (ctrl) {
            Step(0, sign * 1.0);
        } else {
            Step(sign, 0);
        }
        return;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (shift) {
            StartKeyboardSelection();
            FModel.SetUserEndPos(key == Qt::Key_PageUp ? 0 : AudioEditModel::FRulerWidth);
            Moved();
        } else {
            FModel.GoToTime(key == Qt::Key_PageUp ? 0 : FModel.TotalTime());
            SetMainPosition(FModel.CurTime());
            Moved();
        }
        return;
    default:
        return;
    }
}

// A selection begins at a pixel: the position mark stops blinking and stays shown until the
// selection is finished, with the mouse or with the keys.
void TAudioEditForm::StartSelection(int pixel)
{
    FModel.SetUserStartPos(pixel);
    AudioPosTimer->stop();
    FMarkVisible = true;
}

// Shift, or Shift with an arrow or Page Up/Down, begins a selection at the position.
void TAudioEditForm::StartKeyboardSelection()
{
    if (FKeyboardSelecting)
        return;
    FKeyboardSelecting = true;
    StartSelection(FModel.CurPos());
}

void TAudioEditForm::FinishKeyboardSelection()
{
    if (!FKeyboardSelecting)
        return;
    FKeyboardSelecting = false;
    if (PlayingUnpaused())
        return;
    FModel.FinishSelection();
    SetMainPosition(FModel.CurTime());
    AudioPosTimer->start();
    Moved();
}

void TAudioEditForm::keyPressEvent(QKeyEvent *event)
{
    if (ShortCut(event->key(), event->modifiers()))
        return;
    KeyDown(event->key(), event->modifiers());
}

void TAudioEditForm::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Shift && !event->isAutoRepeat())
        FinishKeyboardSelection();
}

void TAudioEditForm::EditKeyUp(int key)
{
    FTyping = false;
    const std::string text = mskEdPosition->text().toStdString();
    static const int navigation[] = {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_End,  Qt::Key_Home,
                                     Qt::Key_Left,   Qt::Key_Right,    Qt::Key_Up,   Qt::Key_Down};
    if (text == FEditTextBefore || PlayingUnpaused() || std::find(std::begin(navigation), std::end(navigation), key) != std::end(navigation))
        return;
    FModel.GoToTime(std::min(AudioEditTime::Parse(text), FModel.TotalTime()));
    SetMainPosition(FModel.CurTime());
    const int caret = mskEdPosition->cursorPosition();
    FTyping = true;
    update();
    FTyping = false;
    mskEdPosition->setCursorPosition(caret);
}

bool TAudioEditForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mskEdPosition) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            FEditTextBefore = mskEdPosition->text().toStdString();
            if (ShortCut(key->key(), key->modifiers()))
                return true;
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
            case Qt::Key_Escape:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Shift:
                KeyDown(key->key(), key->modifiers());
                return true;
            default:
                FTyping = true;
                return false;
            }
        }
        if (event->type() == QEvent::KeyRelease) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Shift) {
                FinishKeyboardSelection();
                return true;
            }
            if (!key->isAutoRepeat())
                EditKeyUp(key->key());
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- mouse ----

void TAudioEditForm::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    const bool left = event->button() == Qt::LeftButton;
    // A marker takes the press before the ruler under it.
    const QRect beginMarker(FModel.BeginMarkerLeft(), kMarkerTop, 15, 32), endMarker(FModel.EndMarkerLeft(), kMarkerTop, 15, 32);
    if (left && ((FModel.InIsMarked() && beginMarker.contains(p)) || (FModel.OutIsMarked() && endMarker.contains(p)))) {
        if (PlayingUnpaused())
            mRegPauseClick();
        FDraggingBegin = FModel.InIsMarked() && beginMarker.contains(p);
        FDraggingEnd = !FDraggingBegin;
        FGrabX = p.x() - (FDraggingBegin ? beginMarker.left() : endMarker.left());
        if (FDraggingBegin)
            FModel.SetInIsSelected(true);
        else
            FModel.SetOutIsSelected(true);
        FModel.Dragging = true;
        SetMainPosition(FModel.CurTime());
        Moved();
        return;
    }
    if (kRulerArea.contains(p)) {
        if (PlayingUnpaused())
            mRegPauseClick();
        // A press begins a selection of its own: no selection is being played any more.
        FPlaySelection = false;
        if (left) {
            FSelecting = true;
            StartSelection(p.x() - AudioEditModel::FRulerLeft);
            Moved();
        } else if (event->button() == Qt::RightButton) {
            PopupMenu1->popup(event->globalPosition().toPoint());
        }
        return;
    }
    const int region = RegionAt(p);
    if (left && region != rNone) {
        const bool still = !PlayingUnpaused();
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        switch (region) {
        case rIn:
        case rOut:
        case rPlay:
        case rPause:
            FPressed = region;
            break;
        case rRew:
        case rFF:
            if (still) {
                FPressed = region;
                const int sign = region == rRew ? -1 : 1;
                if (ctrl)
                    Step(0, sign * 1.0);
                else
                    Step(sign, 0);
            }
            break;
        case r5sMinus:
        case r5sPlus:
            if (still) {
                FPressed = region;
                Step(0, (region == r5sMinus ? -1 : 1) * (ctrl ? 10.0 : 5.0));
            }
            break;
        case rCut:
            if (still && FModel.AnyMarked())
                FPressed = region;
            break;
        case rUndoCut:
            if (still)
                FPressed = region;
            break;
        case rOk:
            FPressed = region;
            break;
        default:
            break;
        }
        update();
        return;
    }
    if (left) {
        FDraggingWindow = true;
        FDownX = p.x();
        FDownY = p.y();
    }
}

void TAudioEditForm::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    const int hover = RegionAt(p) == rOk ? rOk : rNone;
    if (hover != FHover) {
        FHover = hover;
        update();
    }
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if (FDraggingWindow) {
        move(pos() + QPoint(p.x() - FDownX, p.y() - FDownY));
        return;
    }
    if (FSelecting) {
        FModel.SetUserEndPos(std::clamp(p.x() - AudioEditModel::FRulerLeft, 0, AudioEditModel::FRulerWidth));
        Moved();
        return;
    }
    if (FDraggingBegin || FDraggingEnd) {
        const int left = p.x() - FGrabX;
        const double pps = FModel.PixelsPerSecond();
        if (FDraggingBegin) {
            const int l = std::clamp(left, AudioEditModel::FRulerLeft - 10, AudioEditModel::FRulerLeft - 10 + 387);
            const int pixel = l - AudioEditModel::FRulerLeft + 10;
            FModel.PlaceBegin(pixel, pps > 0 ? pixel / pps : 0);
        } else {
            const int l = std::clamp(left, AudioEditModel::FRulerLeft - 3, AudioEditModel::FRulerLeft + 387 - 4);
            const int pixel = l - AudioEditModel::FRulerLeft + 3;
            FModel.PlaceEnd(pixel, pps > 0 ? std::min(pixel / pps, FModel.TotalTime()) : 0);
        }
        SetMainPosition(FModel.CurTime());
        Moved();
    }
}

void TAudioEditForm::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return;
    if (FDraggingWindow) {
        FDraggingWindow = false;
        return;
    }
    if (FDraggingBegin || FDraggingEnd) {
        FDraggingBegin = FDraggingEnd = false;
        FModel.Dragging = false;
        Moved();
        return;
    }
    if (FSelecting) {
        FSelecting = false;
        if (FPlaySelection && !FHost.Playing()) {
            FPlaySelection = false;
            FModel.SetUserEndPos(FModel.UserStartPos());
            PlaySelection1Click();
            return;
        }
        FModel.SetUserEndPos(std::clamp(p.x() - AudioEditModel::FRulerLeft, 0, AudioEditModel::FRulerWidth));
        FModel.FinishSelection();
        SetMainPosition(FModel.CurTime());
        AudioPosTimer->start();
        Moved();
        return;
    }
    const int pressed = FPressed;
    FPressed = rNone;
    update();
    if (pressed == rNone || RegionAt(p) != pressed)
        return;
    switch (pressed) {
    case rPlay:
        mRegPlayClick();
        break;
    case rPause:
        mRegPauseClick();
        break;
    case rIn:
        FModel.MarkBegin();
        Moved();
        break;
    case rOut:
        FModel.MarkEnd();
        Moved();
        break;
    case rCut:
        mRegCutClick();
        break;
    case rUndoCut:
        mRegUndoCutClick();
        break;
    case rOk:
        mRegOkClick();
        break;
    default:
        break;
    }
}

void TAudioEditForm::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!kRulerArea.contains(event->position().toPoint())) {
        mousePressEvent(event);
        return;
    }
    if (FDoubleClickAction == 1) {
        FPlaySelection = true;
        FSelecting = true;
    } else if (FDoubleClickAction == 2) {
        FModel.ClearMarkers();
        Moved();
    }
}

void TAudioEditForm::PopupMenu1Popup()
{
    const bool still = !PlayingUnpaused();
    PlaySelection1->setEnabled(FModel.AnyMarked() && still);
    ClearBeginMarker1->setEnabled(FModel.InIsMarked());
    ClearEndMarker1->setEnabled(FModel.OutIsMarked());
    ClearMarkers1->setEnabled(FModel.AnyMarked());
    ActivateBeginMarker1->setEnabled(FModel.InIsMarked() && !FModel.InIsSelected() && still);
    ActivateEndMarker1->setEnabled(FModel.OutIsMarked() && !FModel.OutIsSelected() && still);
    DeselectMarker1->setEnabled(FModel.InIsSelected() || FModel.OutIsSelected());
    PopupMenu1->setDefaultAction(FDoubleClickAction == 1 ? PlaySelection1
                                 : FDoubleClickAction == 2 ? ClearMarkers1
                                                           : nullptr);
}

void TAudioEditForm::DoubleClickAction1Click()
{
    TDblClickActionForm form(this);
    form.SetAction(FDoubleClickAction);
    if (form.exec() == QDialog::Accepted)
        FDoubleClickAction = form.Action();
}

bool TAudioEditForm::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QPoint p = help->pos();
        QString hint;
        if (FModel.InIsMarked() && QRect(FModel.BeginMarkerLeft(), kMarkerTop, 15, 32).contains(p))
            hint = QStringLiteral("Select Begin marker (Alt+B)");
        else if (FModel.OutIsMarked() && QRect(FModel.EndMarkerLeft(), kMarkerTop, 15, 32).contains(p))
            hint = QStringLiteral("Select End marker (Alt+E)");
        else if (const int r = RegionAt(p); r != rNone && r != rOk)
            hint = QString::fromLatin1(kHints[r]);
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, this);
        return true;
    }
    if (event->type() == QEvent::Leave && FHover != rNone) {
        // The OK button's lit look lasts only while the mouse is over it.
        FHover = rNone;
        update();
    }
    return QDialog::event(event);
}

// ---- showing and painting ----

void TAudioEditForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FSavedCurrentPos = FHost.Document().GetCurrentPos();
    FShowAutoRewind = FHost.AutoRewind();
    FModel.SetCurTime(MainPositionTime());
    AudioPosTimer->start();
    Moved();
    setFocus();
}

void TAudioEditForm::hideEvent(QHideEvent *event)
{
    AudioPosTimer->stop();
    FHost.SetAutoRewind(FShowAutoRewind);
    if (FHost.Playing())
        FHost.Stop();
    LectureDocument &doc = FHost.Document();
    if (FCutDone) {
        doc.SetCurrentPos(doc.GetMessageStart());
        doc.SetModified(true);
    } else {
        doc.SetCurrentPos(FSavedCurrentPos);
    }
    QDialog::hideEvent(event);
}

void TAudioEditForm::DrawButtonLook(QPainter &p, int region)
{
    const QRect box = RegionRect(region);
    const QImage &look = FPictures.Pressed[static_cast<size_t>(region)];
    if (look.isNull()) {
        // Without its picture the button is darkened when pressed and lightened under the mouse.
        const bool lit = region == rOk && FPressed != rOk;
        p.fillRect(box.adjusted(1, 1, -1, -1), lit ? QColor(255, 255, 255, 50) : QColor(0, 0, 0, 90));
        return;
    }
    // In the translucent window the picture replaces the skin there, its alpha included.
    if (FLayered)
        p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(box.topLeft(), look);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TAudioEditForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (FLayered) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, FSkin);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else if (!FSkin.isNull()) {
        p.drawImage(0, 0, FSkin);
    } else {
        // No skin picture: plain drawing of the same controls.
        p.fillRect(rect(), QColor(52, 64, 80));
        p.setPen(QColor(200, 210, 220));
        static const char *const captions[] = {"-5", "+5", "play", "stop", "rew", "fwd", "IN", "OUT", "CUT", "UNDO", "OK"};
        for (int r = 0; r < rCount; ++r) {
            const QRect box = RegionRect(r).adjusted(1, 1, -2, -2);
            p.drawRect(box);
            p.drawText(box, Qt::AlignCenter, QString::fromLatin1(captions[r]));
        }
    }
    // A pressed button shows its pressed picture; the OK button its lit one under the mouse.
    if (FPressed != rNone)
        DrawButtonLook(p, FPressed);
    if (FHover == rOk && FPressed != rOk)
        DrawButtonLook(p, rOk);
    // Ruler and bar: the selected picture's columns between the markers over the unselected bar.
    p.drawImage(AudioEditModel::FRulerLeft, kRulerTop, AudioEditSkin::Ruler(FModel.TotalTime()));
    const bool marked = FModel.AnyMarked();
    QImage bar = AudioEditSkin::Bar(FPictures, marked ? FModel.BeginPixel() : 0, marked ? FModel.EndPixel() : 0);
    if (FLayered) {
        bar = AudioEditSkin::WithSkinAlpha(bar, FSkin, AudioEditModel::FRulerLeft, AudioEditModel::FBarTop);
        p.setCompositionMode(QPainter::CompositionMode_Source);
    }
    p.drawImage(AudioEditModel::FRulerLeft, AudioEditModel::FBarTop, bar);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Markers stand one pixel above their controls' row, as the position mark does.
    const int lift = FRegion.isEmpty() || FLayered ? 1 : 0;
    if (FModel.InIsMarked())
        p.drawImage(FModel.BeginMarkerLeft(), kMarkerTop - lift, AudioEditSkin::Marker(true, FModel.InIsSelected()));
    if (FModel.OutIsMarked())
        p.drawImage(FModel.EndMarkerLeft(), kMarkerTop - lift, AudioEditSkin::Marker(false, FModel.OutIsSelected()));
    if (FMarkVisible) {
        const int top = kMarkTop - 1;
        p.setPen(QColor(170, 12, 15));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(AudioEditModel::FRulerLeft + FModel.CurPos(), top, FModel.MarkWidth() - 1, kMarkHeight - 1));
    }
}
