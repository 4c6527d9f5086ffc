#pragma once
// A failure or notice of the audio converter as its host is told of it: an entry of the message
// table with its "%1" argument, a three-digit code, and the line for the debug log.
#include <string>
#include <vector>

struct TConverterReport {
    int Message = -1;      // index into the message table
    std::string Param;     // replaces the first "%1" of the text
    std::string Code;      // "151", "198", ...
    std::string Log;       // the debug-log line
    int Error = 0;         // errno of the file call that failed, 0 when none or not known
};

// The converter's 30 message texts, in table order; the last AcmMessageCount of them are the
// conversion stream component's own.
const std::vector<std::string> &ConverterMessageTexts();
inline constexpr size_t AcmMessageCount = 8;
// Text with its first occurrence of para replaced by value.
std::string ReplacePara(const std::string &text, const std::string &para, const std::string &value);
// The text a report shows with a message table (the default one unless a host replaced it).
std::string ConverterReportText(const TConverterReport &report,
                                const std::vector<std::string> &messages = ConverterMessageTexts());
