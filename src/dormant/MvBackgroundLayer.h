#pragma once
// One window background as a 32-bit image with alpha, held premultiplied, beside a copy of its
// straight colours and a mask (white = transparent). Loads and saves TGA (straight alpha), the
// alpha stream (the pixels as held), BMP, the mask as BMP, and JPEG.
#include "skins/TgaImage.h"

#include <QImage>
#include <QObject>

#include <functional>
#include <string>

class LeReader;
class LeWriter;

enum TMvBMPCopyMode { bcNoCopy, bcToBMP, bcFromBMP };
enum TMvMSKCopyMode { mcNoCopy, mcToMSK, mcFromMSK };

class TMvBackgroundLayer : public QObject {
public:
    explicit TMvBackgroundLayer(QObject *owner = nullptr);

    bool GetEmpty() const { return FWidth == 0 || FHeight == 0; }
    int GetWidth() const { return FWidth; }
    int GetHeight() const { return FHeight; }

    // By the name's ending (.tga, .bmp, .jpg, .jpeg); another name loads nothing. A file that
    // cannot be opened raises EFOpenError; a damaged file raises EMvFormatError.
    void LoadFromFile(const std::string &name);
    // By the name's ending; another name leaves an empty file. The file is replaced only when the
    // new bytes are complete; an empty layer saved as TGA raises EWriteError and leaves the file.
    void SaveToFile(const std::string &name);

    void LoadFromTGAStream(LeReader &in);
    void SaveToTGAStream(LeWriter &out);
    void LoadFromAlphaStream(LeReader &in);
    void SaveToAlphaStream(LeWriter &out);
    void LoadFromBMPStream(LeReader &in);
    void SaveToBMPStream(LeWriter &out) const;
    void LoadFromJPGStream(LeReader &in);
    void SaveToJPGStream(LeWriter &out) const;
    void LoadFromMSKStream(LeReader &in);
    void SaveToMSKStream(LeWriter &out) const;
    void LoadFromRGNStream(LeReader &) {}
    void SaveToRGNStream(LeWriter &) {}

    // Reads the alpha stream: true with the pixels in place, false (layer empty) when the header
    // is not the accepted one or the pixels are short.
    bool ReadStream(LeReader &in);
    // Writes the alpha stream; false (nothing written) for an empty layer or a refused header.
    bool WriteStream(LeWriter &out) const;
    void FixPixels(bool premultiply, TMvBMPCopyMode colorMode, TMvMSKCopyMode maskMode);
    void Create32DIB();

    // Open and save dialogs remembering their folders under the registry key below. The file
    // choice is the program's Unicode open and save dialogs unless a caller puts another in.
    // Saving an empty layer is refused with a message, and nothing is written.
    void LoadPicture();
    void SavePicture();
    std::function<bool(bool save, const std::string &title, const std::string &filter, const std::string &folder,
                       std::string &chosen)> ChooseFile;
    // The choice through TUcOpenDialog or TUcSaveDialog: the filter, its first entry, "tga" as the
    // default extension and the folder; true with the chosen file.
    static bool ChooseWithDialogs(bool save, const std::string &title, const std::string &filter,
                                  const std::string &folder, std::string &chosen);
    bool ReadRegKey(const std::string &name, std::string &value) const;
    bool WriteRegKey(const std::string &name, const std::string &value) const;

    // The pixels as held: B, G, R, A bytes (premultiplied), rows top first; null while empty.
    QImage Layer;
    QImage ColorBitmap; // Format_RGB32, straight colours
    QImage MaskBitmap;  // Format_RGB32, black and white only
    TgaImage::Header TgaHeader;
    std::function<void(TMvBackgroundLayer *)> OnBackgroundChanged;

    static constexpr const char *EmptySaveMessage = "The background layer is empty; there is nothing to save.";
    static constexpr const char *RegistryKey = "Software\\Morvanta\\Components\\BackgroundLayer";
    static constexpr const char *Filter =
        "All (*.tga;*.bmp;*.jpg;*.jpeg)|*.tga;*.bmp;*.jpg;*.jpeg|Targa Image File (*.tga)|*.tga|"
        "Bitmap (*.bmp)|*.bmp|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg";

private:
    int FWidth = 0;
    int FHeight = 0;
};
