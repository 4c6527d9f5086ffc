#pragma once
// Routines the control families draw on: bitmaps from resources, transparent and disabled
// drawing, gradients, cell text, window placement, wait cursors, libraries and error texts.
#include "base/Exceptions.h"
#include "controls/ControlTypes.h"

#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QVariant>

#include <string>
#include <vector>

class QPainter;
class QWidget;

class EResNotFound : public Exception { using Exception::Exception; };

inline constexpr const char *SResNotFound = "Resource %s not found";
inline constexpr const char *SOutOfResources = "Out of system resources";
inline constexpr const char *SWin32Error = "Win32 Error.  Code: %d.\n%s";

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TFillDirection { fdTopToBottom, fdBottomToTop, fdLeftToRight, fdRightToLeft };
enum TVertAlignment { vaTopJustify, vaCenter, vaBottomJustify };

// ----- resources -------------------------------------------------------------------------------
[[noreturn]] void ResourceNotFound(const std::string &resourceName);
// Registers a picture under a resource name (the program's built-in pictures register themselves).
void RegisterBitmapResource(const std::string &name, const QImage &image);
// A copy of a registered picture, or of a Qt resource ":/<name>" or ":/<name>.bmp/.png"; a null
// image when there is none (no exception leaves).
QImage MakeBitmap(const std::string &resourceName);
QImage MakeModuleBitmap(const std::string &resourceName);
QIcon MakeIcon(const std::string &resourceName);

// ----- bitmaps ---------------------------------------------------------------------------------
// Transparent colour clDefault takes the bitmap's bottom-left pixel; clNone draws opaque; a
// monochrome bitmap always takes white.
void DrawBitmapTransparent(QPainter &painter, int x, int y, const QImage &bitmap, TColor transparentColor);
void DrawBitmapRectTransparent(QPainter &painter, int x, int y, const QRect &rect, const QImage &bitmap,
                               TColor transparentColor);
void StretchBitmapRectTransparent(QPainter &painter, int x, int y, int w, int h, const QRect &rect,
                                  const QImage &bitmap, TColor transparentColor);
// The bitmap with its transparent colour (the same rule as above) made fully transparent: for a
// picture drawn again and again, key it once and draw the result.
QImage TransparentBitmap(const QImage &bitmap, TColor transparentColor);
QImage ChangeBitmapColor(const QImage &bitmap, TColor color, TColor newColor);
QImage CreateDisabledBitmapEx(const QImage &bitmap, TColor outlineColor, TColor backColor, TColor highlightColor,
                              TColor shadowColor, bool drawHighlight);
QImage CreateDisabledBitmap(const QImage &bitmap, TColor outlineColor);
QImage CreateTwoColorsBrushPattern(TColor color1, TColor color2);
QImage CreateBitmapFromIcon(const QIcon &icon, QSize size, TColor backColor);
QIcon CreateIconFromBitmap(const QImage &bitmap, TColor transparentColor);
// The cell "index" of a picture split into columns x rows cells.
QImage AssignBitmapCell(const QImage &source, int columns, int rows, int index);
// Paints what lies under a control onto a painter: its parent's own background, then, in their
// stacking order, the parent's visible graphic controls (no focus, no child widgets: labels,
// images, shapes) below the control that meet it.
void CopyParentImage(QWidget *control, QPainter &painter);

// ----- geometry and colours --------------------------------------------------------------------
int WidthOf(const QRect &r);
int HeightOf(const QRect &r);
// Right and bottom edges included (the rectangle's right() and bottom() as the platform counts them).
bool PointInRect(const QPoint &p, const QRect &r);
bool PointInPolyRgn(const QPoint &p, const std::vector<QPoint> &points);
// Darkens a rectangle with the 8 x 8 diagonal hatch: two pixels of every eight in a row, along
// diagonal lines four pixels apart.
void ShadeRect(QPainter &painter, const QRect &rect);
void GradientFillRect(QPainter &painter, const QRect &rect, TColor startColor, TColor endColor,
                      TFillDirection direction, int colors);

// A font turned by an angle. Qt turns the painter, not the font: draw with the painter rotated
// by -Escapement / 10 degrees (the escapement counts tenths of a degree anticlockwise).
struct TRotatedFont {
    QFont Font;
    int Escapement = 0;
};
// The font's size, bold (weight 700, else 400), italic, underline, strike-out and pitch, its
// name at most 31 characters ("Default", in any case, names the application's default font),
// turned by angle degrees.
TRotatedFont CreateRotatedFont(const QFont &font, int angle);

// ----- text ------------------------------------------------------------------------------------
void WriteText(QPainter &painter, const QRect &rect, int dx, int dy, const QString &text, TAlignment alignment,
               bool wordWrap, bool rightToLeft = false);
void DrawCellTextEx(QPainter &painter, const QRect &rect, const QString &text, TAlignment alignment,
                    TVertAlignment vertAlignment, bool wordWrap, bool rightToLeft = false);
void DrawCellText(QPainter &painter, const QRect &rect, const QString &text, TAlignment alignment,
                  TVertAlignment vertAlignment = vaTopJustify, bool rightToLeft = false);
// Draws a picture centred in a cell (integer halves; a larger picture is clipped to the cell).
void DrawCellBitmap(QPainter &painter, const QRect &rect, const QImage &image);
QString MinimizeText(const QString &text, const QFontMetrics &metrics, int maxWidth);
QPoint GetAveCharSize(const QFontMetrics &metrics);
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);
int PixelsToDialogUnitsX(int pixels);
int PixelsToDialogUnitsY(int pixels);

// ----- windows ---------------------------------------------------------------------------------
void CenterControl(QWidget *control);
// Puts a form inside a control as a borderless child, aligned or at the control's origin.
void MergeForm(QWidget *control, QWidget *form, TAlign align, bool show);
void CenterWindow(QWidget *window);
QRect ScreenWorkArea();
QString WindowClassName(const QWidget *window);
bool SwitchToWindow(QWidget *window, bool restore);
void ActivateWindow(QWidget *window);
bool IsForegroundTask();
// Handles the application's events until that many milliseconds have passed.
void Delay(int milliseconds);
// Another running copy holds the single-instance lock of this name.
bool FindPrevInstance(const std::string &instanceName);
// Asks that copy's main window (its handle as decimal text) to show itself with a private message.
bool ActivatePrevInstance(const std::string &instanceName, const std::string &handleText, int showMessage);

// ----- cursors ---------------------------------------------------------------------------------
// Gives a cursor the first free screen-cursor index from 100; EOutOfResources when none is free.
int DefineCursor(const QCursor &cursor);
void StartWait();
void StopWait();
int WaitCount();

// ----- libraries and errors --------------------------------------------------------------------
// dlopen handle; raises EOSError when the library does not load.
void *LoadDLL(const std::string &name);
// Calls the library's "DllRegisterServer" when it exports one.
bool RegisterServer(const std::string &name);
void RaiseWin32Error(int code);
void CheckWin32(bool ok);
void Beep();
int MsgBox(const QString &caption, const QString &text, unsigned flags);
int MsgDlg(const QString &text, int type, unsigned buttons);
// Tells the user that a function is not implemented (an information box with an OK button),
// then ends the caller's work with the silent EAbort.
[[noreturn]] void NotImplemented();
inline constexpr const char *SNotImplemented = "Функция не реализована";

// ----- strings and values ----------------------------------------------------------------------
std::string ResStr(const std::string &text);
QString AnsiUpperFirstChar(const QString &text);
std::string DropT(const std::string &text);
void SplitCommandLine(const std::string &line, std::string &command, std::string &params);
std::string GetEnvVar(const std::string &name);
QVariant MakeVariant(const QVariantList &values);
