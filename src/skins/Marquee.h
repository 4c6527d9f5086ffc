#pragma once
// The section-title ticker: a panel that scrolls a line of coloured text items sideways, or shows
// the first few items standing still. Items are separated by "|"; an item "<code>%<text>" shows
// <text> in the colour the code names (1 green, 2 yellow, 3 red, any other number a colour value
// 0x00BBGGRR).
#include "base/Graphics.h"

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class QMenu;
class QAction;
class QTimer;

enum TTickerDirection : uint8_t { tdLeft, tdRight, tdNone };
enum TSpeed : uint8_t { tsSlow, tsMedium, tsFast };
enum TOrder : uint8_t { toAscend, toDescend };

// The colour a ticker code names.
uint32_t GetColor(int64_t code);
// 0x00BBGGRR as a colour; 0x80000000 + n (a system colour) becomes the palette's text colour.
QColor ColorFromValue(uint32_t value);

// Splitting helpers on wide strings.
QString w_strToken(QString &text, QChar separator);
int w_strTokenCount(QString text, QChar separator);
QString w_strTokenAt(const QString &text, QChar separator, int index);
void w_strTokenToStrings(const QString &text, QChar separator, QStringList &list);

struct TMarqueeItem {
    QString Text;
    uint32_t Color = 0;
};

// Splits a ticker text into its items. An item whose first "%"-piece is a decimal number shows
// the rest of the item (which may hold "%" itself, as file names can) in that colour; any other
// item is shown whole in colour 1.
std::vector<TMarqueeItem> ParseTickerText(const QString &text);

// A section title for the ticker: the colour codes stored in the text are replaced by the given
// ones by position (first field colour 1, then 2, 3, 4, and colour 1 again for a fifth field).
// Also gives the hint: the plain fields joined by blanks (missing fields empty).
struct TickerTitle {
    QString Text;
    QString Hint;
};
TickerTitle ComposeTickerTitle(const QString &text, const QString (&colours)[4]);

class TMarquee : public QFrame {
    Q_OBJECT
public:
    explicit TMarquee(QWidget *parent = nullptr);
    ~TMarquee() override;

    bool Active() const { return FActive; }
    void SetActive(bool active);
    TTickerDirection Direction = tdLeft;
    TSpeed Speed() const { return FSpeed; }
    void SetSpeed(TSpeed speed);
    QString Text() const { return FText; }
    void SetText(const QString &text);
    int StillItemsNumber = 2;
    TOrder StillItemsOrder = toDescend;
    std::function<void(QObject *sender)> OnExitRequest;
    // Fired at every step of the timer, before the ticker paints: a control of the same window
    // that marks a new picture of its own then is painted in the same go.
    std::function<void(QObject *sender)> OnStep;

    // Panel look.
    QColor Color() const { return FColor; }
    void SetColor(const QColor &color);
    TBevelCut BevelInner = bvNone, BevelOuter = bvNone;
    int BevelWidth = 1, BorderWidth = 0;

    // Mouse events the main window binds.
    std::function<void(QObject *sender)> OnClick;
    std::function<void(QObject *sender, Qt::KeyboardModifiers shift, int x, int y)> OnMouseMove;
    std::function<void(QObject *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)> OnMouseDown;

    // The client rectangle less border, bevels and 4 pixels.
    QRect ClearRect() const;
    // One scroll step.
    void TimerFired();
    int TimerInterval() const;
    bool TimerRunning() const;
    // Milliseconds until the timer's next step; -1 when it does not run.
    int TimeToNextStep() const;

    // State, for the window that drives the ticker.
    const std::vector<TMarqueeItem> &Items() const { return FItems; }
    QString FullText() const { return FFullText; }
    int ScrollPos() const { return FScrollPos; }
    // Where the first item is drawn at the next paint.
    int LineStart() const { return FLineStart; }
    QMenu *PopupMenu() const { return FMenu; }

    // Menu handlers.
    void SlowClick();
    void MediumClick();
    void FastClick();
    void LeftClick();
    void RightClick();
    void ExitClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void BuildMenu();
    int FullTextWidth() const;
    // How far the scrolling line reaches: its items and the gaps after them.
    int LineWidth() const;
    // Whether any of the line shows in the box when it starts at lineStart.
    bool LineShows(int lineStart) const;
    // The scrolling line drawn on the ticker's colour, LinePictureMargin pixels to spare on
    // either side for glyphs that reach past their advance.
    const QImage &LinePicture() const;
    static constexpr int LinePictureMargin = 8;

    bool FActive = false;
    QString FText;
    QString FFullText;
    mutable int FFullTextWidth = -1; // measured at the first tick after a change of text or font
    mutable int FLineWidth = -1;     // likewise
    mutable QImage FLinePicture;     // likewise, and after a change of colour or size
    TSpeed FSpeed = tsSlow;
    QTimer *FTimer = nullptr;
    int FScrollPos = 0;
    int FLineStart = 0;
    bool FDrawn = false; // a tick has positioned the line since the last text or resize
    std::vector<TMarqueeItem> FItems;
    QMenu *FMenu = nullptr;
    QAction *FSlow = nullptr, *FMedium = nullptr, *FFast = nullptr, *FLeft = nullptr, *FRight = nullptr,
            *FExit = nullptr;
    QColor FColor = Qt::black;
    TTickerDirection FDrawnDirection = tdLeft;
    bool FPressed = false;
};
