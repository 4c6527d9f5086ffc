#pragma once
// The 128-byte ID3v1 tag at the end of an MP3 file, in the ID3v1.1 layout (a track number in the
// last two bytes of the comment) and the ID3v1.0 layout (a 30-character comment). Texts are the
// tag's 8-bit bytes.
#include <cstddef>
#include <cstdint>
#include <string>

class TStream;

inline constexpr int ID3V1_TAG_SIZE = 128;

class TID3v1Tag {
public:
    // Field indexes of SetField.
    enum { fiTitle = 1, fiArtist = 2, fiYear = 3, fiAlbum = 4, fiComment = 5 };

    // Reads a tag from 128 bytes; Found() tells whether they held one.
    void Load(const uint8_t *buffer, size_t size);
    // Reads the last 128 of the size bytes that follow the stream's position.
    void LoadFromStream(TStream &stream, int64_t size);
    void LoadFromFile(const std::string &fileName);
    // Writes the tag into 128 bytes; raises an Exception when size is below 128.
    void Save(uint8_t *buffer, size_t size);
    void SaveToStream(TStream &stream);
    // Overwrites the tag at the end of the file, or appends one when the file has none.
    void SaveToFile(const std::string &fileName);
    // Cuts a tag found at the end of the file off.
    void DeleteFromFile(const std::string &fileName);

    // Cuts text to the field's width; a changed value marks the tag modified.
    void SetField(int index, const std::string &text);
    void SetTrack(int value);
    void SetGenreID(int value);
    void Setv1(bool value);

    bool Found() const { return FFound; }
    bool Modified() const { return FModified; }
    bool NoTrack() const { return FNoTrack; }
    const std::string &Title() const { return FTitle; }
    const std::string &Artist() const { return FArtist; }
    const std::string &Album() const { return FAlbum; }
    const std::string &Comment() const { return FComment; }
    const std::string &Year() const { return FYear; }
    int Track() const { return FTrack; }
    int GenreID() const { return FGenreID; }
    const std::string &Genre() const { return FGenre; }

private:
    int CommentWidth() const { return FNoTrack ? 30 : 28; }

    bool FFound = false;
    bool FModified = false;
    bool FNoTrack = true;
    std::string FTitle, FArtist, FAlbum, FComment, FYear;
    int FTrack = 0;
    int FGenreID = -1;
    std::string FGenre;
};
