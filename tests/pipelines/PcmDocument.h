/*
 * Builds the fixture in two steps that share only the working folder. WritePcmDocument must run
 * first, or the caller must write a cassette of its own. OpenPcmDocument then fills in the model
 * by hand and opens that file, taking nothing from its directory.
 */
#pragma once
// A PCM working document written from generated sections, and a document model that has it open.
#include "base/Classes.h"
#include "conversion/OggTestSupport.h"
#include "recorder/LectureDocument.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace oggtest;

inline constexpr PcmFormat Stereo44 {44100, 2, 16};

// A PCM working document in folder: the sections' audio back to back, then the directory.
inline void WritePcmDocument(const std::string &folder, const std::vector<double> &seconds, Signal signal = Signal::Sine,
                      const std::vector<std::string> &names = {})
{
    std::vector<uint8_t> cassette;
    SectionDirectory directory;
    directory.FormatWord = MakePcmFormatWord(2, 16, 44100);
    int32_t n = 0;
    for (const double s : seconds) {
        const std::vector<uint8_t> pcm = Generate(signal, Stereo44, s);
        TSectionEntry entry;
        entry.Number = ++n;
        // Start and End are byte offsets into the joined audio, End exclusive: sections of 100 and
        // 60 bytes get 0 to 100 and 100 to 160.
        entry.Start = static_cast<uint32_t>(cassette.size());
        cassette.insert(cassette.end(), pcm.begin(), pcm.end());
        entry.End = static_cast<uint32_t>(cassette.size());
        // Names may be shorter than seconds: with one name and two sections, the second is titled
        // "Section 2".
        const std::string title = MakeSectionTitle(static_cast<size_t>(n) <= names.size()
                                                       ? "1%05.03.2007|2%09:04:02|3%" + names[static_cast<size_t>(n - 1)]
                                                       : "Section " + std::to_string(n));
        std::memcpy(entry.Title, title.data(), SECTION_TITLE_SIZE);
        directory.Entries.push_back(entry);
    }
    const std::string bytes = directory.Bytes();
    cassette.insert(cassette.end(), bytes.begin(), bytes.end());
    WriteAll(WorkingFiles::Cassette(folder), cassette);
}

inline void OpenPcmDocument(LectureDocument &doc, const std::string &folder, int32_t sections)
{
    doc.FTempFolder = folder;
    doc.NameWorkingFiles();
    doc.FCassetteIn = true;
    doc.FCassType = ctPCM;
    doc.FCassTypeIsVorbis = false;
    // Must agree with the written audio; a caller with another format overwrites these fields
    // afterwards.
    doc.FSampleRate = doc.FPlayRate = 44100;
    doc.CassChannels = 2;
    doc.CassBits = 16;
    doc.FSectionCount = sections;
    doc.FMessageNumber = 1;
    // A failure here returns only from this helper, so the calling test carries on.
    ASSERT_TRUE(doc.OpenCassetteStream(WorkingFiles::Cassette(folder), fmOpenReadWrite | fmShareDenyWrite));
}

