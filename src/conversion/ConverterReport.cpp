/*
 * Keeps the converter's message table and turns a report into the text to show: the report's index
 * picks an entry, and its parameter takes the place of "%1".
 */
#include "conversion/ConverterReport.h"

const std::vector<std::string> &ConverterMessageTexts()
{
    // Reports name an entry by its position, so inserting or moving one changes the text of the
    // indexes after it. The last eight must stay at the end to agree with AcmMessageCount, and
    // entries 7 and 8 are two halves of one sentence.
    static const std::vector<std::string> texts = {
        "Unable to open %1",
        "Not a valid Wave (RIFF) File",
        "No codecs installed! MP3 conversion is not possible!",
        "Installed codecs do not support this format details!",
        "Invalid flag for Format Choose.",
        "Invalid handle for Format Choose.",
        "Invalid parameter for Format Choose.",
        "Conversion to MP3 is not possible because MP3 codec installed on this computer",
        "does not support requested sound quality parameters. Lower the quality and try again.",
        "Error writing to Wave File.",
        "Cannot Open File: %1",
        "Cannot Create File: %1",
        "Disk Read Error",
        "Disk Write Error",
        "Audio Conversion Error",
        "Failed to write WAV file",
        "Conversion Done! File %1 imported!",
        "Conversion Done! File %1 created!",
        "File must exists: %1",
        "File Corruped: %1",
        "File Format not Supported!",
        "Cannot read from file: %1",
        "The requested operation cannot be performed.",
        "The conversion stream is already in use.",
        "Cannot perform this action on a header that has not been prepared.",
        "At least one flag is invalid.",
        "The specified handle is invalid.",
        "At least one parameter is invalid.",
        "The system is unable to allocate resources.",
        "A suitable driver is not available to provide valid format selections.",
    };
    return texts;
}

std::string ReplacePara(const std::string &text, const std::string &para, const std::string &value)
{
    // An empty para would be found at position 0 and put value in front of the text, so it counts
    // as not found.
    const size_t at = para.empty() ? std::string::npos : text.find(para);
    if (at == std::string::npos)
        return text;
    return text.substr(0, at) + value + text.substr(at + para.size());
}

std::string ConverterReportText(const TConverterReport &report, const std::vector<std::string> &messages)
{
    // A report that was never filled has index -1 and gives an empty text. The test for negative
    // values comes first because the cast would turn -1 into a huge index.
    if (report.Message < 0 || static_cast<size_t>(report.Message) >= messages.size())
        return "";
    return ReplacePara(messages[static_cast<size_t>(report.Message)], "%1", report.Param);
}
