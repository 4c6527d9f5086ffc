#pragma once
// Result numbers of the codec layer. They keep the compression manager's numbering, so that the
// converter's error tables ("201".."209", the chooser's 0..6) map onto them one to one.
namespace AcmResult {
inline constexpr unsigned Ok = 0;
inline constexpr unsigned Error = 1;         // unspecified failure
inline constexpr unsigned InvalHandle = 5;   // no stream or driver to work on
inline constexpr unsigned NoDriver = 6;      // no driver offers the formats asked for
inline constexpr unsigned NoMem = 7;         // resources could not be allocated
inline constexpr unsigned InvalFlag = 10;
inline constexpr unsigned InvalParam = 11;   // a format or size that makes no sense
inline constexpr unsigned NotPossible = 512; // no driver converts between the two formats
inline constexpr unsigned Busy = 513;
inline constexpr unsigned Unprepared = 514;
inline constexpr unsigned Canceled = 515;    // the user closed the format chooser
} // namespace AcmResult
