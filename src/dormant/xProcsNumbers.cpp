// The utility unit's number, floating-point and calculator routines, and the clean-up of typed
// numbers, telephone numbers and byte sizes.
#include "xProcs.h"

#include <cmath>
#include <cstdlib>

// Provides integer and decimal arithmetic, a small calculator and the formatting of typed numbers,
// telephone numbers and byte sizes. The decimal routines rest on fltRound: operands are rounded
// first and the result again, and values within FLTZERO of 0 count as 0. The formatting routines
// take their separators from the one locale object returned here by reference, so a change to it
// affects every later call. Division by zero is not treated alike: some routines raise
// EConvertError, while fltDiv substitutes a tiny divisor.
XProcsLocale &xLocale()
{
    static XProcsLocale locale;
    return locale;
}

int32_t intCenter(int32_t a, int32_t b)
{
    // Halving before subtracting keeps the result within 32 bits for any two inputs. A width of 50
    // within 101 gives 50 - 25 = 25.
    return a / 2 - b / 2;
}

int32_t intMax(int32_t a, int32_t b)
{
    return a > b ? a : b;
}

int32_t intMin(int32_t a, int32_t b)
{
    return a < b ? a : b;
}

int32_t intSign(int32_t n)
{
    return (n > 0) - (n < 0);
}

int32_t intPow10(int32_t n)
{
    return intPow(10, n);
}

bool intPrime(int32_t n)
{
    // Trial division by the odd numbers up to the square root, in 64 bits so that the absolute
    // value of the smallest integer and the square of the divisor cannot overflow.
    const int64_t v = std::llabs(int64_t(n));
    if (v < 2)
        return false;
    if (v < 4)
        return true;
    if (v % 2 == 0)
        return false;
    for (int64_t d = 3; d * d <= v; d += 2)
        if (v % d == 0)
            return false;
    return true;
}

int32_t intPow(int32_t base, int32_t exp)
{
    // Multiplies as often as the low 16 bits of the exponent say, wrapping in unsigned arithmetic.
    uint32_t result = 1;
    // The loop is thus bounded by 65535 rounds; an exponent of 65536 multiplies zero times and
    // gives 1.
    const uint32_t times = uint32_t(exp) & 0xFFFFu;
    for (uint32_t i = 0; i < times; ++i)
        result *= uint32_t(base);
    return int32_t(result);
}

int32_t intPercent(int32_t a, int32_t b)
{
    if (b == 0)
        throw EConvertError("intPercent of a total of 0");
    // Cut towards 0, not rounded: 2 of 3 gives 66.
    return int32_t(std::trunc(double(a) / double(b) * 100.0));
}

std::string intZero(int32_t n, int len)
{
    return strPadChL(std::to_string(n), '0', len);
}

long double fltRound(long double x, int d)
{
    // A long-double factor: the 32-bit power would wrap for 10 or more decimals and for negative D.
    const long double f = std::pow(10.0L, d);
    // Halves go away from 0: 0.125 to 2 places is 12.5 + 0.5 = 13, so 0.13, and -0.125 gives
    // -0.13.
    const long double r = std::trunc(x * f + (x < 0 ? -0.5L : 0.5L)) / f;
    return std::fabs(r) <= FLTZERO ? 0.0L : r;
}

long double fltAdd(long double a, long double b, int d)
{
    // Rounding the operands first matters: 1.004 + 1.004 to 2 places is 2.00, not 2.01.
    return fltRound(fltRound(a, d) + fltRound(b, d), d);
}

long double fltSub(long double a, long double b, int d)
{
    return fltRound(fltRound(a, d) - fltRound(b, d), d);
}

long double fltMul(long double a, long double b, int d)
{
    return fltRound(fltRound(a, d) * fltRound(b, d), d);
}

long double fltDiv(long double a, long double b, int d)
{
    long double divisor = fltRound(b, d);
    // A divisor such as 0.004 becomes 0 at 2 places. FLTZERO then stands in for it, giving a very
    // large quotient instead of a division by 0.
    if (fltEqualZero(divisor))
        divisor = FLTZERO;
    return fltRound(fltRound(a, d) / divisor, d);
}

bool fltEqual(long double a, long double b, int d)
{
    return fltEqualZero(fltSub(a, b, d));
}

bool fltEqualZero(long double x)
{
    return x >= -FLTZERO && x <= FLTZERO;
}

bool fltUnEqualZero(long double x)
{
    return !fltEqualZero(x);
}

bool fltGreaterZero(long double x)
{
    return x > FLTZERO;
}

bool fltLessZero(long double x)
{
    return x < -FLTZERO;
}

long double fltNeg(long double x, bool negate)
{
    return negate ? -x : x;
}

long double fltPositiv(long double x)
{
    return x >= 0 ? x : 0;
}

long double fltNegativ(long double x)
{
    return x <= 0 ? x : 0;
}

long double fltPower(long double base, long double exp)
{
    if (base <= 0)
        throw EConvertError("fltPower of a base that is not above 0");
    return std::exp2(exp * std::log2(base));
}

// Works strictly from left to right without precedence, so "2+3*4" gives 20. Text in brackets is
// skipped as a remark. An operator with nothing after it has 0 as its operand, so "5+" gives 5 and
// "5/" raises the error.
long double fltCalc(const std::string &s)
{
    std::vector<long double> numbers{0};
    std::vector<char> ops;
    long double divisor = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            if (divisor > 0) {
                // divisor is 0 before the decimal separator and grows tenfold per digit after it:
                // "1,25" adds 2 / 10 and then 5 / 100.
                divisor *= 10;
                numbers.back() += (c - '0') / divisor;
            } else {
                numbers.back() = numbers.back() * 10 + (c - '0');
            }
        } else if (c == ',' || c == '.') {
            if (divisor == 0)
                divisor = 1;
        } else if (c == '+' || c == '*' || c == 'x' || c == 'X' || c == '/') {
            // Operator and number are added together, so numbers stays one longer than ops and
            // numbers[i + 1] below exists.
            ops.push_back(c);
            numbers.push_back(0);
            divisor = 0;
        } else if (c == '(') {
            const size_t close = s.find(')', i);
            i = close == std::string::npos ? s.size() : close;
        }
    }
    long double value = numbers[0];
    for (size_t i = 0; i < ops.size(); ++i) {
        const long double n = numbers[i + 1];
        if (ops[i] == '+')
            value += n;
        else if (ops[i] == '/') {
            if (n == 0)
                throw EConvertError("fltCalc: division by 0");
            value /= n;
        } else
            value *= n;
    }
    return value;
}

std::string strNiceNum(const std::string &s)
{
    const XProcsLocale &l = xLocale();
    // The leading 0 makes empty input "0" and gives a bare fraction its whole part.
    std::string out = "0";
    bool separatorAllowed = true;
    for (char c : s) {
        if (c >= '0' && c <= '9')
            out += c;
        else if (separatorAllowed && (c == l.ThousandSeparator || c == l.DecimalSeparator)) {
            // Either separator counts as the decimal one when it comes first; later ones are
            // dropped.
            out += l.DecimalSeparator;
            separatorAllowed = false;
        }
    }
    return out;
}

std::string strNicePhone(const std::string &s)
{
    if (s.size() < 4)
        return s;
    // The first half takes the odd digit, and halving goes on until a piece has fewer than four
    // characters: "1234567" splits into "1234" and "567" and ends as "12 34 567".
    const size_t h = (s.size() + 1) / 2;
    return strNicePhone(s.substr(0, h)) + " " + strNicePhone(s.substr(h));
}

std::string strByteSize(int64_t n)
{
    double value;
    const char *unit;
    // The limits themselves stay in the smaller unit: 1048576 is shown as 1024 KB, with the
    // thousand separator added. Negative sizes are shown in bytes.
    if (n > 1073741824) {
        value = double(n) / 1073741824.0;
        unit = " GB";
    } else if (n > 1048576) {
        value = double(n) / 1048576.0;
        unit = " MB";
    } else if (n <= 1024) {
        value = double(n);
        unit = " Byte";
    } else {
        value = double(n) / 1024.0;
        unit = " KB";
    }
    const int64_t rounded = int64_t(std::nearbyint(value)); // halves to even
    // The sign is left out here so that it does not count as a digit in the grouping.
    std::string digits = std::to_string(rounded < 0 ? -rounded : rounded);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += xLocale().ThousandSeparator;
        grouped += digits[i];
    }
    return (rounded < 0 ? "-" : "") + grouped + unit;
}
