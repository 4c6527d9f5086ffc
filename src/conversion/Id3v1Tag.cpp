/*
 * Converts between the fixed 128-byte ID3v1 record and the fields of the tag object, and reads,
 * replaces or removes that record at the end of a file. The file and stream methods end in Load
 * and Save, which alone know the layout. FNoTrack selects between the two layouts: it decides the
 * width of the comment and whether a track number is written. The setters only change memory and
 * mark the tag modified; Load and Save clear that mark.
 */
#include "conversion/Id3v1Tag.h"

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "conversion/Id3Genres.h"

#include <algorithm>
#include <cstring>

namespace {

// Byte offsets inside the record, after the three bytes "TAG".
constexpr int TitleAt = 3, ArtistAt = 33, AlbumAt = 63, YearAt = 93, CommentAt = 97;
// With a track number the comment ends at 124, and bytes 125 and 126 hold a zero and the number;
// without one it runs on through 126.
constexpr int TrackFlagAt = 125, TrackAt = 126, GenreAt = 127;

// The field's bytes up to the first zero byte, without trailing blanks.
std::string FieldText(const uint8_t *bytes, size_t width)
{
    size_t n = 0;
    while (n < width && bytes[n] != 0)
        ++n;
    // Fields may be padded with zeros or with blanks. PutField writes blanks, so this step gives
    // back the text that was saved.
    while (n > 0 && bytes[n - 1] == ' ')
        --n;
    return std::string(reinterpret_cast<const char *>(bytes), n);
}

void PutField(uint8_t *bytes, size_t width, const std::string &text)
{
    std::memset(bytes, ' ', width);
    std::memcpy(bytes, text.data(), std::min(width, text.size()));
}

bool HasTagMark(const uint8_t *bytes) { return std::memcmp(bytes, "TAG", 3) == 0; }

// Whether the last 128 bytes of the stream are a tag; the stream is left at their start (or at
// its end when it is shorter).
bool SeekToTrailingTag(TStream &stream)
{
    const int64_t size = stream.GetSize();
    if (size < ID3V1_TAG_SIZE) {
        // A shorter file cannot hold a tag, and seeking 128 bytes back would lead before its
        // start.
        stream.SetPosition(size);
        return false;
    }
    uint8_t mark[3];
    stream.SetPosition(size - ID3V1_TAG_SIZE);
    stream.ReadBuffer(mark, 3);
    const bool found = HasTagMark(mark);
    // Reading the mark moved the position by three bytes, so it is set again in both cases: to the
    // tag's start for overwriting, or to the end for appending.
    stream.SetPosition(found ? size - ID3V1_TAG_SIZE : size);
    return found;
}

} // namespace

void TID3v1Tag::Load(const uint8_t *buffer, size_t size)
{
    // Without a tag the text, track and genre fields keep their earlier values, so Found() has to
    // be asked before they are used.
    FFound = false;
    FModified = false;
    if (size < ID3V1_TAG_SIZE || !HasTagMark(buffer))
        return;
    FFound = true;
    FTitle = FieldText(buffer + TitleAt, 30);
    FArtist = FieldText(buffer + ArtistAt, 30);
    FAlbum = FieldText(buffer + AlbumAt, 30);
    FYear = FieldText(buffer + YearAt, 4);
    // A zero at 125 followed by a non-zero byte means a track number: 0 and 7 give track 7. Two
    // zeros are just the padding of a long comment.
    if (buffer[TrackFlagAt] == 0 && buffer[TrackAt] != 0) {
        FNoTrack = false;
        FTrack = buffer[TrackAt];
    } else {
        FNoTrack = true;
        FTrack = 0;
    }
    // CommentWidth depends on FNoTrack, so the comment can be read only after the layout is
    // decided.
    FComment = FieldText(buffer + CommentAt, CommentWidth());
    FGenreID = buffer[GenreAt];
    FGenre = ID3GenreName(FGenreID);
}

void TID3v1Tag::LoadFromStream(TStream &stream, int64_t size)
{
    FFound = false;
    FModified = false;
    if (size < ID3V1_TAG_SIZE)
        return;
    uint8_t buffer[ID3V1_TAG_SIZE];
    // The seek is relative: size counts from the current position, so the stream must stand at the
    // start of those bytes.
    stream.Seek(size - ID3V1_TAG_SIZE, soCurrent);
    stream.ReadBuffer(buffer, ID3V1_TAG_SIZE);
    Load(buffer, ID3V1_TAG_SIZE);
}

void TID3v1Tag::LoadFromFile(const std::string &fileName)
{
    TFileStream stream(fileName, fmOpenRead | fmShareDenyNone);
    LoadFromStream(stream, stream.GetSize());
}

void TID3v1Tag::Save(uint8_t *buffer, size_t size)
{
    if (size < ID3V1_TAG_SIZE)
        throw Exception("TID3v1Tag.Save: Buffer too small");
    std::memcpy(buffer, "TAG", 3);
    PutField(buffer + TitleAt, 30, FTitle);
    PutField(buffer + ArtistAt, 30, FArtist);
    PutField(buffer + AlbumAt, 30, FAlbum);
    PutField(buffer + YearAt, 4, FYear);
    // All 30 bytes are filled first, and the track number then overwrites the last two. A
    // 30-character comment set before a track number was given is cut to 28 here.
    PutField(buffer + CommentAt, 30, FComment.substr(0, CommentWidth()));
    if (!FNoTrack) {
        buffer[TrackFlagAt] = 0;
        buffer[TrackAt] = static_cast<uint8_t>(FTrack);
    }
    // The byte keeps the low eight bits, so -1 (no genre) is stored as 255, which has no name in
    // the genre list.
    buffer[GenreAt] = static_cast<uint8_t>(FGenreID);
    FModified = false;
}

void TID3v1Tag::SaveToStream(TStream &stream)
{
    uint8_t buffer[ID3V1_TAG_SIZE];
    Save(buffer, sizeof buffer);
    stream.WriteBuffer(buffer, sizeof buffer);
}

void TID3v1Tag::SaveToFile(const std::string &fileName)
{
    TFileStream stream(fileName, fmOpenReadWrite | fmShareDenyNone);
    SeekToTrailingTag(stream);   // over the old tag, or at the end
    SaveToStream(stream);
}

void TID3v1Tag::DeleteFromFile(const std::string &fileName)
{
    TFileStream stream(fileName, fmOpenReadWrite | fmShareExclusive);
    if (SeekToTrailingTag(stream))
        stream.SetSize(stream.GetSize() - ID3V1_TAG_SIZE);
}

void TID3v1Tag::SetField(int index, const std::string &text)
{
    std::string *field = nullptr;
    size_t width = 0;
    switch (index) {
    case fiTitle: field = &FTitle; width = 30; break;
    case fiArtist: field = &FArtist; width = 30; break;
    case fiYear: field = &FYear; width = 4; break;
    case fiAlbum: field = &FAlbum; width = 30; break;
    case fiComment: field = &FComment; width = static_cast<size_t>(CommentWidth()); break;
    default: return;
    }
    // The cut comes before the comparison, so a text that differs only beyond the field's width
    // does not mark the tag modified.
    const std::string value = text.substr(0, width);
    if (*field != value) {
        *field = value;
        FModified = true;
    }
}

void TID3v1Tag::SetTrack(int value)
{
    if (value == FTrack)
        return;
    FTrack = value;
    // Track 0 means no number and brings back the 30-character comment.
    FNoTrack = value == 0;
    FModified = true;
}

void TID3v1Tag::SetGenreID(int value)
{
    if (value == FGenreID)
        return;
    FGenreID = value;
    FGenre = ID3GenreName(value);
    FModified = true;
}

// True selects the layout without a track number. FTrack is kept, so switching back restores the
// number.
void TID3v1Tag::Setv1(bool value)
{
    if (value != FNoTrack) {
        FNoTrack = value;
        FModified = true;
    }
}
