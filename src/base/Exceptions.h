#pragma once
// The class library's exception family: every error carries the text the user sees.
#include <cstdint>
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string &message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// A failed file operation. When the file and the system's error code are known they are carried
// with it and added to the text, so that any box showing the error names the file and says why
// ("Stream write error (/a/b.kiv). The system says: Input/output error.").
class EStreamError : public Exception {
public:
    explicit EStreamError(const std::string &message, int errorCode = 0, const std::string &fileName = {})
        : Exception(StreamErrorText(message, errorCode, fileName)), ErrorCode(errorCode), FileName(fileName) {}
    int ErrorCode;        // errno of the failed call, 0 when not known
    std::string FileName; // the file it was done on, empty when not known
    // message, then " (<file>)" unless message names it already, then " The system says: <the
    // system's text for errorCode>." when errorCode is not 0.
    static std::string StreamErrorText(const std::string &message, int errorCode, const std::string &fileName);
};
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
class EFCreateError : public EStreamError { using EStreamError::EStreamError; };
class EReadError : public EStreamError { using EStreamError::EStreamError; };
class EWriteError : public EStreamError { using EStreamError::EStreamError; };
class EConvertError : public Exception { using Exception::Exception; };

// The class library's silent exception: it ends what its caller was doing, and the event
// delivery shows no box for it.
class EAbort : public Exception { using Exception::Exception; };
inline constexpr const char *SOperationAborted = "Operation aborted";
[[noreturn]] inline void Abort() { throw EAbort(SOperationAborted); }

// An operating-system error carried with its code ("Win32 Error.  Code: %d.\n%s").
class EWin32Error : public Exception {
public:
    EWin32Error(const std::string &message, uint32_t code) : Exception(message), ErrorCode(code) {}
    uint32_t ErrorCode;
};
// The class library's operating-system error, raised with the last error's text.
class EOSError : public Exception {
public:
    EOSError(const std::string &message, int code) : Exception(message), ErrorCode(code) {}
    int ErrorCode;
};

// The class library's message texts, with %s standing for a path.
inline constexpr const char *SFOpenError = "Cannot open file %s";
inline constexpr const char *SFCreateError = "Cannot create file %s";
inline constexpr const char *SReadError = "Stream read error";
inline constexpr const char *SWriteError = "Stream write error";

// errno of a failed file operation carried by e (an EStreamError), or 0.
int ErrorCodeOf(const std::exception &e);
// " The system says: <the system's text for errorCode>." ("" for 0): the ending a message about a
// failed file operation takes.
std::string SystemSaysText(int errorCode);

// Replaces the first "%s" of a message text with the argument.
std::string FormatMessageText(const char *text, const std::string &argument);
