#pragma once
// The audio editor: a small modal, frameless, stay-on-top window over the main window in which
// the user moves a position over the current section, places a begin and an end marker, plays
// from the position or the selection through the main window's transport, and cuts the marked
// range out of the section with one level of undo. It is drawn from its skin picture: with a
// compositor as a translucent window, otherwise as a window shaped to the picture. The
// arithmetic lives in AudioEditModel; the cut in AudioEditPcmCut and AudioEditOggCut.
#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

#include "app/AudioEditSkin.h"
#include "recorder/AudioEditModel.h"

class IAudioEditHost;
class AudioEditPcmCut;
class AudioEditOggCut;
class TMvOggVorbis;
class QLineEdit;
class QMenu;
class QAction;
class QTimer;
class QPainter;

class TAudioEditForm : public QDialog {
    Q_OBJECT
public:
    // Modal result when the editor closes itself (the section became empty, or it has no length).
    static constexpr int mrSectionGone = 3;

    TAudioEditForm(IAudioEditHost &host, QWidget *parent = nullptr);
    ~TAudioEditForm() override;

    void SetTotalTime(double seconds);
    AudioEditModel &Model() { return FModel; }

    // The keys the main window routes here while the editor is open: Ctrl+B, Ctrl+E, Alt+B,
    // Alt+E, Backspace, Ctrl+X and Ctrl+Z. True when the key was taken.
    bool ShortCut(int key, Qt::KeyboardModifiers modifiers);

    // ---- commands (buttons, keys, popup) ----
    void mRegPlayClick();
    void mRegPauseClick();
    void mRegCutClick();
    void mRegUndoCutClick();
    void mRegOkClick() { done(QDialog::Accepted); }
    void PlaySelection1Click();
    void DoubleClickAction1Click();
    void AudioPosTimerTimer();

    // ---- state the tests and the main window read ----
    bool Layered() const { return FLayered; }
    bool CutDone() const { return FCutDone; }
    bool PlaySelectionRunning() const { return FPlaySelection; }
    int DoubleClickAction() const { return FDoubleClickAction; }
    void SetDoubleClickAction(int action) { FDoubleClickAction = action; }
    int PendingAction() const { return FPendingAction; }
    bool PositionMarkVisible() const { return FMarkVisible; }
    QRegion ShapeRegion() const { return FRegion; }
    bool SkinLoaded() const { return !FSkin.isNull(); }

    QLineEdit *mskEdPosition = nullptr;
    QTimer *AudioPosTimer = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *PlaySelection1 = nullptr, *MarkBeginPosition1 = nullptr, *MarkEndPosition1 = nullptr,
            *ClearBeginMarker1 = nullptr, *ClearEndMarker1 = nullptr, *ClearMarkers1 = nullptr,
            *ActivateBeginMarker1 = nullptr, *ActivateEndMarker1 = nullptr, *DeselectMarker1 = nullptr,
            *DoubleClickAction1 = nullptr;
    // Opens the popup's enabled states for its current state (also used when it opens).
    void PopupMenu1Popup();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum TRegion { rNone = -1, r5sMinus, r5sPlus, rPlay, rPause, rRew, rFF, rIn, rOut, rCut, rUndoCut, rOk, rCount };
    static QRect RegionRect(int region);
    int RegionAt(const QPoint &p) const;
    void DrawButtonLook(QPainter &p, int region);
    bool PlayingUnpaused();
    void PlayFrom(double time);
    void SetMainPosition(double time);
    double MainPositionTime();
    void ShowPosition();
    void Moved(); // the model changed: the edit and the picture follow
    void RewindMainFromEnd();
    bool OggRateUnknown();
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void StartSelection(int pixel);
    void StartKeyboardSelection();
    void FinishKeyboardSelection();
    void Step(int pixels, double seconds);
    void EditKeyUp(int key);
    void RunCut();
    void RunUndo();
    void AfterEdit(double positionTime);
    void ShowError(const std::string &text);
    double SectionSeconds();

    IAudioEditHost &FHost;
    AudioEditModel FModel;
    QImage FSkin;
    AudioEditSkin::Pictures FPictures;
    QRegion FRegion;
    bool FLayered = false;
    int FDownX = 0, FDownY = 0;
    bool FDraggingWindow = false;
    bool FSelecting = false;
    bool FKeyboardSelecting = false;
    bool FDraggingBegin = false, FDraggingEnd = false;
    int FGrabX = 0;
    int FPressed = rNone;
    int FHover = rNone;
    bool FMarkVisible = true;

    bool FShowAutoRewind = false;
    bool FCreatedAutoRewind = false;
    int64_t FSavedCurrentPos = 0;
    double FPlayStartTime = 0;
    bool FPlaySelection = false;
    bool FCutDone = false;
    bool FIsOgg = false;
    bool FTyping = false;
    std::string FEditTextBefore;
    int FPendingAction = 0;
    int FDoubleClickAction = 2;
    // Marker pixels and times of the last cut, for its undo.
    int FSavedBeginPixel = 0, FSavedEndPixel = 0;
    double FSavedBeginTime = 0, FSavedEndTime = 0;
    std::unique_ptr<AudioEditPcmCut> FPcmCut;
    std::unique_ptr<AudioEditOggCut> FOggCut;
    std::unique_ptr<TMvOggVorbis> MvOggVorbis1;
};
