#pragma once
// The kinds of the files the audio converter reads and writes, taken from the last extension of
// a file's name (case-insensitive): a folder called "talks.mp3" or a name such as "a.exe.wav"
// never changes what a file is taken for. Each function returns the kind keyword, or "" when the
// extension names no kind its side accepts.
#include <string>

namespace ConverterKinds {
// A cassette: ".mdc", ".cst" and ".cas" are "MDC", ".mcc" is "MCC", ".mac" is "MAC".
std::string Cassette(const std::string &path);
// The target of an export: ".wav" "WAV", ".mp3" "MP3", ".exe" "EXE".
std::string ExportTarget(const std::string &path);
// The source of an import: ".mp3" "MP3", ".wav" "WAV".
std::string ImportSource(const std::string &path);
} // namespace ConverterKinds
