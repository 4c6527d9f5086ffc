#pragma once
// Small routines of the class library that the program's code leans on: decimal conversion with
// a default, trimming, case-insensitive comparison, path pieces and day numbers.
#include <cstdint>
#include <string>

// Decimal text to number; the default when the text is not a whole decimal number in range.
int StrToIntDef(const std::string &s, int defaultValue);
int64_t StrToInt64Def(const std::string &s, int64_t defaultValue);
double StrToFloatDef(const std::string &s, double defaultValue);
// Raises EConvertError ("'x' is not a valid integer value") on bad text.
int StrToInt(const std::string &s);
std::string IntToStr(int64_t value);
// The value of one hexadecimal digit, or -1 for any other character.
int HexDigitValue(char c);

std::string Trim(const std::string &s);
std::string UpperCase(const std::string &s);
std::string LowerCase(const std::string &s);
bool AnsiSameText(const std::string &a, const std::string &b);
int AnsiCompareText(const std::string &a, const std::string &b);

// Paths use "/" as their separator.
std::string ExtractFilePath(const std::string &path);   // up to and including the last "/"
std::string ExtractFileName(const std::string &path);   // after the last "/"
std::string ExtractFileExt(const std::string &path);    // from the last "." of the name, with it
std::string ChangeFileExt(const std::string &path, const std::string &ext);
std::string IncludeTrailingPathDelimiter(const std::string &path);
bool FileExists(const std::string &path);   // an existing file that is not a folder
bool DirectoryExists(const std::string &path);
// Both go through platform/OwnFiles (OwnFiles::Remove, OwnFiles::Rename).
bool DeleteFile(const std::string &path);
bool RenameFile(const std::string &oldName, const std::string &newName);
int64_t FileSizeOf(const std::string &path); // -1 when missing

// A day number: days since 30 December 1899, the fraction being the time of day.
using TDateTime = double;
TDateTime EncodeDate(int year, int month, int day);
void DecodeDate(TDateTime date, int &year, int &month, int &day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
void DecodeTime(TDateTime time, int &hour, int &minute, int &second, int &msec);
TDateTime Now();
TDateTime Date();
