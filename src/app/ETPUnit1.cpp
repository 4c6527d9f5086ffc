/*
 * Turns clicks, drags, held arrow keys and wheel notches into positions within a section. Each
 * input changes Model, then apply() carries the result to the gauge, the host's ApplyPosition and
 * the label, in that order. Prepare has to run before the dialog is shown, because FormShow writes
 * the label from Model. Releasing Ctrl or a mouse button stops the timer and closes with 0;
 * positions are applied along the way, so there is nothing to confirm or undo.
 */
#include "ETPUnit1.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include "ChangeClothesUnit1.h"

TETPForm *ETPForm = nullptr;

TETPForm::TETPForm(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Exact Time Positioner"));
    setFixedSize(216, 18);
    ETP = new TCGauge(this);
    ETP->ShowText = false;
    ETP->ForeColor = 0x0080FF;
    ETP->setGeometry(0, 0, 216, 18);
    Label1 = new QLabel(QStringLiteral("0% (00:00)"), this);
    Label1->setGeometry(0, 0, 216, 18);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setAttribute(Qt::WA_TranslucentBackground);
    Label1->setCursor(Qt::PointingHandCursor);
    Label1->setMouseTracking(false);
    // The label covers the whole gauge and receives its mouse events, so they are caught here.
    // Both start at 0 and are equally wide, so an x in the label is also an x in the gauge.
    Label1->installEventFilter(this);
    ETPTimer = new QTimer(this);
    ETPTimer->setInterval(40);
    connect(ETPTimer, &QTimer::timeout, this, &TETPForm::ETPTimerTimer);
}

void TETPForm::Prepare(int64_t start, int64_t end, int64_t position, int frameSize)
{
    Model.Open(start, end, position, frameSize);
    ETP->MinValue = 0;
    ETP->MaxValue = Model.Maximum();
    ETP->SetProgress(Model.Progress());
}

void TETPForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TETPForm::FormShow()
{
    setFocus();
    UpdateLabel();
}

void TETPForm::UpdateLabel()
{
    const std::string text = Model.Label(CounterText ? CounterText() : std::string());
    Label1->setText(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
}

void TETPForm::apply()
{
    ETP->SetProgress(Model.Progress());
    if (ApplyPosition)
        ApplyPosition(Model.Position());
    // Comes after ApplyPosition, so that CounterText is asked once the host has the new position.
    UpdateLabel();
}

void TETPForm::stopTimer()
{
    ETPTimerTag = 0;
    ETPTimer->stop();
}

void TETPForm::ETPTimerTimer()
{
    if (ETPTimerTag == 0)
        return;
    Model.TimerStep(ETPTimerTag == 1, FFine, MouseWheelStep);
    apply();
}

// QDialog's own handler is not called, so Esc and Enter do nothing here.
void TETPForm::keyPressEvent(QKeyEvent *event)
{
    // A key held when the positioner opened (Ctrl+Right in the main window) reaches it only as
    // repeats: the first of them starts the timer.
    if (!(event->modifiers() & Qt::ControlModifier) || (event->isAutoRepeat() && ETPTimerTag != 0))
        return;
    if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Left) {
        ETPTimerTag = event->key() == Qt::Key_Right ? 1 : 2;
        // Fixed at the press: repeats are ignored while the timer runs, so Shift or Alt pressed
        // later has no effect until the next arrow press.
        FFine = (event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier)) != 0;
        ETPTimer->start();
    }
}

void TETPForm::keyReleaseEvent(QKeyEvent *event)
{
    // Held keys repeat as release/press pairs here; only a real release counts.
    if (event->isAutoRepeat())
        return;
    if (event->key() == Qt::Key_Control) {
        // Without this the timer would go on moving the position after the dialog has closed.
        stopTimer();
        done(0);
        return;
    }
    if ((event->key() == Qt::Key_Right || event->key() == Qt::Key_Left) && (event->modifiers() & Qt::ControlModifier))
        stopTimer();
}

void TETPForm::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    // A purely horizontal scroll has no vertical delta and no direction to step in.
    if (delta == 0)
        return;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    Model.Wheel(delta > 0, ctrl, shift, MouseWheelStep, OneStep);
    apply();
}

bool TETPForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != Label1)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const int x = static_cast<int>(static_cast<QMouseEvent *>(event)->position().x());
        FDragging = true;
        FLastX = x;
        Model.Click(x, ETP->width());
        apply();
        return true;
    }
    case QEvent::MouseMove: {
        const int x = static_cast<int>(static_cast<QMouseEvent *>(event)->position().x());
        // Moves that change only y are dropped, so the host is not made to apply the same position
        // again.
        if (FDragging && x != FLastX) {
            FLastX = x;
            Model.Click(x, ETP->width());
            apply();
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        FDragging = false;
        stopTimer();
        done(0);
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}
