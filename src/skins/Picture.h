#pragma once
// The picture a skinned control shows: one bitmap, loaded from a file, with a change notice.
#include <QImage>
#include <cstdint>
#include <functional>
#include <string>

class TPicture {
public:
    // Loads a bitmap. A file that is missing or cannot be decoded raises EFOpenError or
    // EInvalidGraphic and keeps the previous picture.
    void LoadFromFile(const std::string &path);
    void Assign(const TPicture &other);
    void SetImage(const QImage &image);
    void Clear();

    const QImage &Image() const { return FImage; }
    bool Empty() const { return FImage.isNull() || FImage.width() < 1 || FImage.height() < 1; }
    int Width() const { return FImage.isNull() ? 0 : FImage.width(); }
    int Height() const { return FImage.isNull() ? 0 : FImage.height(); }

    // Called after every change.
    std::function<void()> OnChange;

private:
    void Changed();
    QImage FImage;
};

// The largest picture a skin file may hold, in pixels per side and in all: many times what a
// skinned window of any screen needs, and far below what decoding could not afford.
inline constexpr int MaxSkinPictureSide = 4096;
inline constexpr int64_t MaxSkinPicturePixels = int64_t(4096) * 2160;
