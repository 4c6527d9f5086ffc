#include "dormant/JpegCodec.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// A picture whose frame header claims other dimensions than its data holds.
QByteArray Claiming(const QByteArray &jpeg, int width, int height)
{
    QByteArray bytes = jpeg;
    const int sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    if (sof < 0)
        return {};
    bytes[sof + 5] = char(height >> 8);
    bytes[sof + 6] = char(height & 0xFF);
    bytes[sof + 7] = char(width >> 8);
    bytes[sof + 8] = char(width & 0xFF);
    return bytes;
}

TEST(JpegCodec, APictureLargerThanItsBytesCanCarryIsRefusedBeforeItIsAllocated)
{
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    const QByteArray jpeg = JpegCodec::Encode(small);
    ASSERT_LT(jpeg.size(), 1000);
    // A few hundred bytes cannot carry 64 million pixels.
    const QByteArray huge = Claiming(jpeg, 8000, 8000);
    ASSERT_FALSE(huge.isEmpty());
    try {
        JpegCodec::Decode(huge);
        FAIL() << "decoded";
    } catch (const EMvFormatError &e) {
        EXPECT_STREQ(e.what(), "Invalid JPEG picture: size out of range");
    }
    // What the bytes can carry still decodes, also when the data end early.
    EXPECT_EQ(JpegCodec::Decode(Claiming(jpeg, 64, 64)).size(), QSize(64, 64));
    EXPECT_EQ(JpegCodec::Decode(jpeg).size(), QSize(16, 16));
}

} // namespace
