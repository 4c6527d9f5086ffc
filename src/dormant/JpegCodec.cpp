#include "JpegCodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace JpegCodec {
namespace {

// libjpeg reports errors by calling error_exit; it jumps back here with the message kept.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void errorExit(j_common_ptr info)
{
    auto *err = reinterpret_cast<ErrorManager *>(info->err);
    (*info->err->format_message)(info, err->message);
    longjmp(err->jump, 1);
}

void silent(j_common_ptr, int) {}

// The decoding steps that may jump: kept free of C++ objects with destructors. Returns false with
// the message in err on a library error; why stays null unless the image was refused by size.
bool decodeInto(jpeg_decompress_struct *cinfo, ErrorManager *err, const QByteArray *bytes, QImage *out,
                const char **why)
{
    if (setjmp(err->jump))
        return false;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char *>(bytes->constData()),
                 static_cast<unsigned long>(bytes->size()));
    jpeg_read_header(cinfo, TRUE);
    if (cinfo->image_width == 0 || cinfo->image_height == 0 || cinfo->image_width > unsigned(MaxSide) ||
        cinfo->image_height > unsigned(MaxSide) ||
        int64_t(cinfo->image_width) * cinfo->image_height > MaxPixels) {
        *why = "size out of range";
        return false;
    }
    // Every 8 x 8 block of the picture costs at least one bit of Huffman-coded data (arithmetic
    // coding can go below that, so it is granted more): a header claiming more pixels than the
    // file's bytes can carry would only make the decoder allocate and fill a picture of nothing.
    const int64_t pixelsPerByte = cinfo->arith_code ? 8 * 512 : 512;
    if (int64_t(cinfo->image_width) * cinfo->image_height > pixelsPerByte * bytes->size()) {
        *why = "size out of range";
        return false;
    }
    if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) {
        *why = "CMYK pictures are not supported";
        return false;
    }
    cinfo->out_color_space = JCS_RGB;
    jpeg_start_decompress(cinfo);
    *out = QImage(int(cinfo->output_width), int(cinfo->output_height), QImage::Format_RGB888);
    if (out->isNull()) {
        *why = "not enough memory";
        return false;
    }
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = out->scanLine(int(cinfo->output_scanline));
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

bool encodeInto(jpeg_compress_struct *cinfo, ErrorManager *err, const QImage *image, int quality,
                unsigned char **buffer, unsigned long *size)
{
    if (setjmp(err->jump))
        return false;
    jpeg_create_compress(cinfo);
    jpeg_mem_dest(cinfo, buffer, size);
    cinfo->image_width = JDIMENSION(image->width());
    cinfo->image_height = JDIMENSION(image->height());
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW row = const_cast<uchar *>(image->constScanLine(int(cinfo->next_scanline)));
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

} // namespace

QImage Decode(const QByteArray &bytes)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    std::memset(&cinfo, 0, sizeof cinfo);
    std::memset(&err, 0, sizeof err);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.emit_message = silent;
    QImage image;
    const char *why = nullptr;
    const bool ok = decodeInto(&cinfo, &err, &bytes, &image, &why);
    jpeg_destroy_decompress(&cinfo);
    if (!ok)
        throw EMvFormatError(std::string("Invalid JPEG picture: ") + (why ? why : err.message));
    return image.convertToFormat(QImage::Format_RGB32);
}

QByteArray Encode(const QImage &source, int quality)
{
    if (source.isNull() || source.width() < 1 || source.height() < 1)
        throw EMvFormatError("Invalid JPEG picture: the picture is empty");
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct cinfo;
    ErrorManager err;
    std::memset(&cinfo, 0, sizeof cinfo);
    std::memset(&err, 0, sizeof err);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    const bool ok = encodeInto(&cinfo, &err, &image, quality, &buffer, &size);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes;
    if (ok)
        bytes = QByteArray(reinterpret_cast<const char *>(buffer), qsizetype(size));
    free(buffer);
    if (!ok)
        throw EMvFormatError(std::string("Cannot encode the JPEG picture: ") + err.message);
    return bytes;
}

} // namespace JpegCodec
