/*
 * Offers free functions that share one convention for missing results: a search that finds nothing
 * gives position 0, and a word or field that isn't there gives an empty string. What separates
 * words, counts as empty or marks a switch is up to the caller, who passes it as a TCharSet,
 * usually built with CharSetOf. Routines that take a string or position by non-const reference
 * change it, so that repeated calls can walk through a text.
 */
#pragma once
// String routines over 8-bit strings with 1-based positions, as the controls use them.
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

using TCharSet = std::bitset<256>;
// Holds one bit for each byte value, so order and repeats in chars make no difference.
TCharSet CharSetOf(const std::string &chars);
// Blank, tab, CR, LF, comma, full stop, semicolon, colon, quotes and brackets: the usual word breaks.
TCharSet DefaultWordDelims();

std::string StrToOem(const std::string &s);
std::string OemToAnsiStr(const std::string &s);
// An empty string counts as empty whatever the set holds.
bool IsEmptyStr(const std::string &s, const TCharSet &emptyChars);
std::string ReplaceStr(const std::string &s, const std::string &srch, const std::string &replace);
std::string DelSpace(const std::string &s);
std::string DelChars(const std::string &s, char c);
std::string DelBSpace(const std::string &s);
std::string DelESpace(const std::string &s);
std::string DelRSpace(const std::string &s);
std::string DelSpace1(const std::string &s);
std::string Tab2Space(const std::string &s, int numb);
std::string MakeStr(char c, int n);
std::string MS(char c, int n);
int NPos(const std::string &c, const std::string &s, int n);
// A string of n or more characters comes back uncut, here and in the three routines below.
std::string AddChar(char c, const std::string &s, int n);
std::string AddCharR(char c, const std::string &s, int n);
std::string LeftStr(const std::string &s, int n);
std::string RightStr(const std::string &s, int n);
int CompStr(const std::string &s1, const std::string &s2);
int CompText(const std::string &s1, const std::string &s2);
std::string Copy2Symb(const std::string &s, char symb);
// Afterwards s begins with symb itself, unless symb is a blank, since leading blanks are removed.
std::string Copy2SymbDel(std::string &s, char symb);
std::string Copy2Space(const std::string &s);
std::string Copy2SpaceDel(std::string &s);
std::string AnsiProperCase(const std::string &s, const TCharSet &wordDelims);
int WordCount(const std::string &s, const TCharSet &wordDelims);
int WordPosition(int n, const std::string &s, const TCharSet &wordDelims);
std::string ExtractWord(int n, const std::string &s, const TCharSet &wordDelims);
std::string ExtractWordPos(int n, const std::string &s, const TCharSet &wordDelims, int &pos);
std::string ExtractDelimited(int n, const std::string &s, const TCharSet &delims);
// Pass the returned pos in again for the next piece; the walk is over once it exceeds the length
// of s.
std::string ExtractSubstr(const std::string &s, int &pos, const TCharSet &delims);
bool IsWordPresent(const std::string &w, const std::string &s, const TCharSet &wordDelims);
std::string QuotedString(const std::string &s, char quote);
std::string ExtractQuotedString(const std::string &s, char quote);
std::string Numb2USA(const std::string &s);
std::string CenterStr(const std::string &s, int len);
// The a is a minimum width filled with zeros; longer numbers are not cut.
std::string Dec2Hex(int64_t n, int a);
std::string D2H(int64_t n, int a);
// Gives 0 for invalid text too, so the result alone can't tell that from a real zero.
int64_t Hex2Dec(const std::string &s);
int64_t H2D(const std::string &s);
std::string Dec2Numb(int64_t n, int a, int b);
// Expects only digits of base b, letters in either case, without a sign.
int64_t Numb2Dec(const std::string &s, int b);
int RomanToInt(const std::string &s);
std::string IntToRoman(int n);
std::string IntToBin(int64_t value, int digits, int spaces);
// Here '*' is an ordinary character; only IsWild gives it a meaning.
int FindPart(const std::string &helpWilds, const std::string &inputStr);
bool IsWild(std::string inputStr, std::string wilds, bool ignoreCase);
std::string XorString(const std::string &key, const std::string &src);
std::string XorEncode(const std::string &key, const std::string &source);
std::string XorDecode(const std::string &key, const std::string &source);
// The parameter after a switch on the command line (arguments without the program name).
std::string GetCmdLineArg(const std::string &aSwitch, const TCharSet &switchChars,
                          const std::vector<std::string> &arguments);

// Rounds to the nearest integer, halves to the even neighbour (the controls' rounding).
int64_t RoundHalfEven(long double x);
