#pragma once
// The class library's exception family: every error carries the text the user sees.
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string &message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

class EStreamError : public Exception { using Exception::Exception; };
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
class EFCreateError : public EStreamError { using EStreamError::EStreamError; };
class EReadError : public EStreamError { using EStreamError::EStreamError; };
class EWriteError : public EStreamError { using EStreamError::EStreamError; };
class EConvertError : public Exception { using Exception::Exception; };

// The class library's message texts, with %s standing for a path.
inline constexpr const char *SFOpenError = "Cannot open file %s";
inline constexpr const char *SFCreateError = "Cannot create file %s";
inline constexpr const char *SReadError = "Stream read error";
inline constexpr const char *SWriteError = "Stream write error";

// Replaces the first "%s" of a message text with the argument.
std::string FormatMessageText(const char *text, const std::string &argument);
