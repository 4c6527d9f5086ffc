#pragma once
// A strip of up to 512 pictures of a skinned window: all pictures stacked top to bottom in one
// 24-bit image, their masks (white = transparent, black = opaque) at the same places in a second
// one, and per picture its position on the window, size, transparency flag and transparent colour.
#include "SkinColors.h"

#include <QImage>
#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class LeReader;
class LeWriter;

inline constexpr int MvMaxPictures = 512;
inline constexpr uint32_t MvPicStreamMagic = 0xFCFCFCFC;

class TMvPicContainer : public QObject {
public:
    explicit TMvPicContainer(QObject *owner = nullptr);

    // Adding, inserting and overwriting refuse (false, the strip unchanged, LastError saying why)
    // a picture that would make the strip larger than a bitmap the stream reader accepts, so every
    // strip that is built can be saved and loaded back.

    void Clear();
    bool AddBitmap(const QImage &picture, const QImage &mask = QImage());
    bool InsertBitmap(int index, const QImage &picture, const QImage &mask = QImage());
    bool OverwriteBitmap(int index, const QImage &picture, const QImage &mask = QImage());
    bool DelBitmap(int index);
    void GetBitmap(int index, QImage &bitmap) const;
    void GetMask(int index, QImage &bitmap) const;
    bool SetMask(int index, const QImage &bitmap) { return SetMaskToBitmap(index, bitmap); }
    bool SetMaskToBitmap(int index, const QImage &bitmap);
    void GetMaskFromBitmap(int index, QImage &bitmap) const;
    bool MaskFromBitmap(int index);
    void BringToFront(int index);
    void SendToBack(int index);
    void MoveUp(int index);
    void MoveDown(int index);
    void ChangePics(int topY, int upperWidth, int upperHeight, int lowerY, int lowerWidth, int lowerHeight);
    void SetTransparent(int index, bool flag);
    void SetTransparentColor(int index, TColor colour);
    bool GetTransparent(int index) const;
    TColor GetTransparentColor(int index) const;

    // The stream: magic, count, per picture left, top, width, height (int32), the transparent flag
    // (byte) and colour (int32), then the strip and the mask strip as BMP files.
    void LoadFromStream(LeReader &in);
    void SaveToStream(LeWriter &out) const;

    int PicCount = 0;
    std::array<int32_t, MvMaxPictures> PicLeft{}, PicTop{}, PicWidth{}, PicHeight{};
    std::array<bool, MvMaxPictures> PicTransparent{};
    std::array<TColor, MvMaxPictures> PicTransparentColor{};
    // Format_RGB32, or null while 0 x 0. The mask strip holds only black and white.
    QImage PictureStrip;
    QImage MaskStrip;

    // Why the last add, insert or overwrite was refused; empty after one that succeeded.
    std::string LastError;

    std::function<void(TMvPicContainer *, int)> OnTransparencyChanged;
    std::function<void(TMvPicContainer *)> OnLoaded;

    int StripWidth() const { return PictureStrip.isNull() ? 0 : PictureStrip.width(); }
    int StripHeight() const { return PictureStrip.isNull() ? 0 : PictureStrip.height(); }
    // The top row of picture index.
    int PicY(int index) const;

private:
    bool fits(const QImage &picture, int64_t newHeight);
    void widenTo(int width);
    void storeMask(int y, const QImage &picture, const QImage &mask);
    void swapEntries(int a, int b);
    void rotateEntries(int from, int to);
};
