// ID3v1.1 and ID3v2 tags: layouts, round trips, the genre list, and frames whose sizes lie.
#include "conversion/Id3Genres.h"
#include "conversion/Id3v1Tag.h"
#include "conversion/Id3v2Tag.h"

#include "Mp3Bytes.h"
#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "fakes/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace mp3bytes;

namespace {

// Builds a 128-byte tag: the marker at 0, the title at 3, the comment at 97 and the genre at 127.
// The caller picks bytes 125 and 126, which decide between a track number and more comment. The
// title is copied without a length check, so it must stay within 30 characters to keep clear of
// the next field; the zero fill ends it.
Bytes V1Bytes(const char *title, uint8_t b125, uint8_t b126, uint8_t genre)
{
    Bytes tag(128, 0);
    std::memcpy(tag.data(), "TAG", 3);
    std::memcpy(tag.data() + 3, title, std::strlen(title));
    std::memcpy(tag.data() + 97, "a comment", 9);
    tag[125] = b125;
    tag[126] = b126;
    tag[127] = genre;
    return tag;
}

Bytes FileBytes(const std::string &path)
{
    TMemoryStream m;
    m.LoadFromFile(path);
    return m.Data();
}

void WriteFile(const std::string &path, const Bytes &bytes)
{
    TMemoryStream m;
    m.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    m.SaveToFile(path);
}

} // namespace

// Spellings are compared letter for letter, since ID3GenreID finds an index by the same text. The
// list ends at 147, so 148 and -1 check that an index past either end gives an empty name.
TEST(Id3Genres, ListAsStored)
{
    EXPECT_EQ(ID3GenreName(0), "Blues");
    EXPECT_EQ(ID3GenreName(79), "Hard Rock");
    EXPECT_EQ(ID3GenreName(80), "Folk");
    EXPECT_EQ(ID3GenreName(136), "Christian Gangs");
    EXPECT_EQ(ID3GenreName(140), "Contemporary Ch?");
    EXPECT_EQ(ID3GenreName(141), "Cristian Rock");
    EXPECT_EQ(ID3GenreName(147), "Synthpop");
    EXPECT_EQ(ID3GenreName(148), "");
    EXPECT_EQ(ID3GenreName(-1), "");
    EXPECT_EQ(ID3GenreID("Cristian Rock"), 141);
}

TEST(Id3v1Tag, TrackLayouts)
{
    struct Case {
        const char *Name;
        uint8_t B125, B126;
        bool NoTrack;
        int Track;
    };
    // Byte 126 counts as a track only when byte 125 is zero and byte 126 is not: 0, 7 gives track
    // 7, while 0, 0 gives none.
    const Case cases[] = {
        {"v1.1 track 7", 0, 7, false, 7},
        {"v1.0, no zero before the last bytes", 'x', 'y', true, 0},
        {"both zero", 0, 0, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TID3v1Tag tag;
        const Bytes bytes = V1Bytes("Song", c.B125, c.B126, 148);
        tag.Load(bytes.data(), bytes.size());
        EXPECT_TRUE(tag.Found());
        EXPECT_EQ(tag.NoTrack(), c.NoTrack);
        EXPECT_EQ(tag.Track(), c.Track);
        EXPECT_EQ(tag.Title(), "Song");
        // The stored number is kept even where the list has no name for it.
        EXPECT_EQ(tag.GenreID(), 148);
        EXPECT_EQ(tag.Genre(), "");   // beyond the list
    }
    // Without a zero before them, the comment runs through bytes 125 and 126.
    TID3v1Tag tag;
    Bytes bytes = V1Bytes("Song", 'x', 'y', 0);
    // Fills bytes 97 to 124, so the 28 letters meet the x and y at 125 and 126 and make a full
    // comment of 30 with no terminating zero.
    std::memset(bytes.data() + 97, 'c', 28);
    tag.Load(bytes.data(), bytes.size());
    EXPECT_EQ(tag.Comment(), std::string(28, 'c') + "xy");
    EXPECT_EQ(tag.Genre(), "Blues");
}

TEST(Id3v1Tag, SaveLayoutAndRoundTrip)
{
    TID3v1Tag tag;
    tag.SetField(TID3v1Tag::fiTitle, "Lecture");
    tag.SetField(TID3v1Tag::fiArtist, std::string(40, 'A'));   // cut to 30
    tag.SetField(TID3v1Tag::fiAlbum, "Album");
    tag.SetField(TID3v1Tag::fiYear, "20261");                  // cut to 4
    tag.SetTrack(12);
    tag.SetField(TID3v1Tag::fiComment, std::string(30, 'c'));  // 28 with a track
    // No genre is stored as the byte 255 and comes back as 255, not as -1.
    tag.SetGenreID(-1);
    EXPECT_TRUE(tag.Modified());
    uint8_t buffer[128];
    tag.Save(buffer, sizeof buffer);
    // Saving to a buffer clears the flag that the setters raised.
    EXPECT_FALSE(tag.Modified());
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 3), "TAG");
    // Short fields are padded with spaces, here 7 letters and 23 spaces, and loading strips them
    // again.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer) + 3, 30), "Lecture" + std::string(23, ' '));
    EXPECT_EQ(buffer[125], 0);
    EXPECT_EQ(buffer[126], 12);
    EXPECT_EQ(buffer[127], 255);   // no genre

    TID3v1Tag back;
    back.Load(buffer, sizeof buffer);
    EXPECT_EQ(back.Title(), "Lecture");
    EXPECT_EQ(back.Artist(), std::string(30, 'A'));
    EXPECT_EQ(back.Album(), "Album");
    EXPECT_EQ(back.Year(), "2026");
    EXPECT_EQ(back.Track(), 12);
    EXPECT_EQ(back.Comment(), std::string(28, 'c'));
    EXPECT_EQ(back.GenreID(), 255);

    // Track 0 goes back to the 30-character comment.
    back.SetTrack(0);
    // Giving up the track frees bytes 125 and 126, so the comment saved next can fill all 30 bytes
    // from 97.
    EXPECT_TRUE(back.NoTrack());
    back.SetField(TID3v1Tag::fiComment, std::string(30, 'd'));
    back.Save(buffer, sizeof buffer);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer) + 97, 30), std::string(30, 'd'));

    try {
        // One byte less than a tag needs. The buffer itself has 128 bytes; only the size passed in
        // is short.
        tag.Save(buffer, 127);
        FAIL() << "a short buffer was accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "TID3v1Tag.Save: Buffer too small");
    }
}

TEST(Id3v1Tag, SaveToFileAppendsOnceAndDeleteCutsItOff)
{
    TempDir dir;
    const std::string path = dir.file("a.mp3");
    // The filler holds no TAG marker, so the first save has to append: 1000 + 128 = 1128. The
    // second save finds that tag and overwrites it, leaving the size alone.
    const Bytes audio(1000, 0x5A);
    WriteFile(path, audio);
    TID3v1Tag tag;
    tag.SetField(TID3v1Tag::fiTitle, "One");
    tag.SaveToFile(path);
    EXPECT_EQ(FileSizeOf(path), 1128);
    tag.SetField(TID3v1Tag::fiTitle, "Two");
    tag.SaveToFile(path);
    EXPECT_EQ(FileSizeOf(path), 1128);
    TID3v1Tag read;
    read.LoadFromFile(path);
    EXPECT_TRUE(read.Found());
    EXPECT_EQ(read.Title(), "Two");
    tag.DeleteFromFile(path);
    EXPECT_EQ(FileBytes(path), audio);
}

// Each case is loaded twice, as bare frames and then behind a tag header, and both ways must stop
// at the first frame that doesn't fit and keep those before it.
TEST(Id3v2Tag, FramesWithLyingSizesAreNeverReadPastTheTag)
{
    struct Case {
        const char *Name;
        Bytes Data;       // the tag's data after its header
        int Frames;
    };
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes &p : parts)
            Append(out, p);
        return out;
    };
    // Takes 14 bytes, a 10-byte frame header and 4 of data. The size passed to Id3Frame is only
    // what the header claims, so it can differ from the data given.
    const Bytes good = Id3Frame("TIT2", 4, {0, 'a', 'b', 'c'});
    // In the second case, adding the claimed size to a 32-bit position would wrap round and pass a
    // bounds check. A frame of size 0 ends the reading, so the good frame behind it isn't counted.
    // Nine leftover bytes can't hold a frame header.
    const Case cases[] = {
        {"size past the end", join({good, Id3Frame("TPE1", 100, {0, 'x'})}), 1},
        {"size 0xFFFFFFFF", join({good, Id3Frame("COMM", 0xFFFFFFFFu, {0})}), 1},
        {"size 0", join({Id3Frame("TIT2", 0, {}), good}), 0},
        {"size exactly the rest", join({good, Id3Frame("TALB", 3, {0, 'y', 'z'})}), 2},
        {"text frame of only its encoding", Id3Frame("TIT2", 1, {0}), 1},
        {"comment cut inside the language", Id3Frame("COMM", 2, {0, 'e'}), 1},
        {"comment without its zero", Id3Frame("COMM", 6, {0, 'e', 'n', 'g', 'a', 'b'}), 1},
        {"header only, 9 bytes left", join({good, Bytes(9, 'X')}), 1},
        {"padding", join({good, Bytes(50, 0)}), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The frames sit in a buffer of exactly the tag's size, so a read past it is caught.
        TID3v2Tag tag;
        tag.Load(c.Data.data(), c.Data.size());
        EXPECT_EQ(tag.Frames().GetCount(), c.Frames);
        EXPECT_EQ(tag.Ok(), c.Frames > 0);

        TMemoryStream stream;
        Bytes file = join({Id3v2Header(static_cast<uint32_t>(c.Data.size())), c.Data});
        stream.Write(file.data(), static_cast<int64_t>(file.size()));
        stream.SetPosition(0);
        // The same tag object is loaded again, so the count also shows that the earlier frames
        // were dropped rather than added to.
        tag.LoadFromStream(stream, stream.GetSize());
        EXPECT_EQ(tag.Frames().GetCount(), c.Frames);
    }
}

// A header that promises more data than follows it: nothing is loaded and nothing is thrown.
TEST(Id3v2Tag, TagLongerThanItsFileIsNotLoaded)
{
    // Only 11 matches the data. The file has 21 bytes, so a claim of 20 looks possible until the
    // 10 bytes of the tag header are counted too.
    for (uint32_t claimed : {11u, 20u, 0x0FFFFFFFu}) {
        SCOPED_TRACE(claimed);
        Bytes file = Id3v2Header(claimed);
        Append(file, Id3Frame("TIT2", 1, {0}));   // 11 bytes of data
        TMemoryStream stream;
        stream.Write(file.data(), static_cast<int64_t>(file.size()));
        stream.SetPosition(0);
        TID3v2Tag tag;
        EXPECT_NO_THROW(tag.LoadFromStream(stream, stream.GetSize()));
        EXPECT_EQ(tag.Ok(), claimed == 11u);
    }
}

TEST(Id3v2Tag, FrameKindsAndContents)
{
    const Bytes data = [] {
        Bytes d = Id3Frame("TIT2", 6, {0, 'T', 'i', 't', 'l', 'e'});
        Append(d, Id3Frame("TXXX", 3, {0, 'k', 0}));
        // The 10 bytes are the encoding, three of language, "de" with its closing zero, and "txt",
        // which runs to the frame's end without one.
        Append(d, Id3Frame("COMM", 10, {0, 'e', 'n', 'g', 'd', 'e', 0, 't', 'x', 't'}));
        return d;
    }();
    TID3v2Tag tag;
    tag.Load(data.data(), data.size());
    ASSERT_EQ(tag.Frames().GetCount(), 3);
    auto *title = dynamic_cast<TTextFrame *>(tag.Frames().GetID3Frame(0));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Text(), "Title");
    // TXXX is kept as an unknown frame, although its name starts with T like the text frames.
    EXPECT_NE(dynamic_cast<TUnknownFrame *>(tag.Frames().GetID3Frame(1)), nullptr);
    auto *comm = dynamic_cast<TCommFrame *>(tag.Frames().GetID3Frame(2));
    ASSERT_NE(comm, nullptr);
    EXPECT_EQ(comm->Language(), "eng");
    EXPECT_EQ(comm->Content(), "de");
    EXPECT_EQ(comm->Text(), "txt");
    // Each frame counts its 10-byte header: 6, 3 and 10 bytes of data give 16, 13 and 20.
    EXPECT_EQ(tag.Frames().GetSize(), 16u + 13u + 20u);
}

TEST(Id3v2Tag, HeaderVersionsAndSizes)
{
    TMemoryStream stream;
    // The size is true, 12 bytes of frame and 8 of padding, so the refusal must come from the
    // second argument.
    Bytes file = Id3v2Header(20, 5);
    Append(file, Id3Frame("TIT2", 2, {0, 'a'}));
    Append(file, Bytes(8, 0));
    stream.Write(file.data(), static_cast<int64_t>(file.size()));
    stream.SetPosition(0);
    TID3v2Tag tag;
    tag.LoadFromStream(stream, stream.GetSize());
    EXPECT_FALSE(tag.Ok());
    EXPECT_EQ(tag.GetSize(), 0);

    // A size byte with its top bit set is no valid header.
    TID3V2Header header;
    Bytes bad = Id3v2Header(20);
    // Bytes 6 to 9 hold the size with seven bits in each.
    bad[7] = 0x80;
    header.Load(bad.data());
    EXPECT_FALSE(header.Ok());

    TID3v2Tag sized;
    auto frame = std::make_unique<TUnknownFrame>();
    frame->SetId("PRIV");
    sized.Frames().Add(std::move(frame));
    auto text = std::make_unique<TTextFrame>();
    text->SetId("TIT2");
    // 10 bytes of header, 1 of encoding and 1013 of text.
    text->SetText(std::string(1013, 'x'));   // 1024 bytes with its header
    sized.Frames().Add(std::move(text));
    EXPECT_EQ(sized.Frames().GetSize(), 10u + 1024u);
    sized.Frames().Delete("PRIV");
    EXPECT_EQ(sized.Frames().GetSize(), 1024u);
    sized.SetSize(0);
    EXPECT_EQ(sized.Header().Size(), 0u);
    sized.UpdateSize();
    // Frames of exactly 1024 bytes move up to 2048 instead of filling the tag, which leaves 1024
    // of padding. The header's own 10 bytes are not in this number.
    EXPECT_EQ(sized.Header().Size(), 2048u);
    EXPECT_EQ(sized.GetPaddingSize(), 1024);
    sized.UpdateSize();   // the frames fit: unchanged
    EXPECT_EQ(sized.Header().Size(), 2048u);
}

TEST(Id3v2Tag, SaveToFileAndDeleteFromFileKeepTheAudio)
{
    TempDir dir;
    const std::string path = dir.file("a.mp3");
    Bytes audio(5000);
    // The changing byte values make audio shifted by a few bytes differ from the original.
    for (size_t i = 0; i < audio.size(); ++i)
        audio[i] = uint8_t(i * 7);
    WriteFile(path, audio);

    TID3v2Tag tag;
    auto title = std::make_unique<TTextFrame>();
    title->SetId("TIT2");
    title->SetText("Lecture one");
    tag.Frames().Add(std::move(title));
    auto comm = std::make_unique<TCommFrame>();
    comm->SetId("COMM");
    comm->SetContent("c");
    comm->SetText("A comment");
    tag.Frames().Add(std::move(comm));
    // Must follow the last Add, since the size is worked out from the frames present. These are
    // small, so it becomes 1024.
    tag.UpdateSize();
    // Loading would set this flag; a tag put together by hand has to set it itself.
    tag.SetOk(true);
    tag.SaveToFile(path);
    EXPECT_EQ(FileSizeOf(path), 5000 + 10 + 1024);

    TID3v2Tag read;
    read.LoadFromFile(path);
    // Stops the test here, because the casts below are dereferenced without a null check.
    ASSERT_TRUE(read.Ok());
    ASSERT_EQ(read.Frames().GetCount(), 2);
    EXPECT_EQ(dynamic_cast<TTextFrame *>(read.Frames().GetID3Frame(0))->Text(), "Lecture one");
    EXPECT_EQ(dynamic_cast<TCommFrame *>(read.Frames().GetID3Frame(1))->Text(), "A comment");
    // GetSize includes the tag header, 1024 + 10, unlike the size stored in the header.
    EXPECT_EQ(read.GetSize(), 1034);

    // A larger tag replaces the old one in place of it.
    tag.SetSize(3000);
    tag.SaveToFile(path);
    EXPECT_EQ(FileSizeOf(path), 5000 + 3000);
    const Bytes bytes = FileBytes(path);
    // The audio must have moved back whole to make room for the larger tag.
    EXPECT_EQ(Bytes(bytes.end() - 5000, bytes.end()), audio);

    tag.DeleteFromFile(path);
    EXPECT_EQ(FileBytes(path), audio);
}
