/*
 * Finds the smallest or largest entry of a vector in one scan, and compares or swaps pairs
 * directly. The typed functions differ just in the comparison they hand to pick; variants go
 * through compareVariants, which reduces Qt's ordering to a sign. An empty vector ends in
 * std::invalid_argument before its first element is touched.
 */
#include "controls/MaxMin.h"

#include <stdexcept>

namespace {

// The strict comparison decides how NaN behaves: it beats nothing and nothing beats it. So {1,
// NaN, 3} has the maximum 3, while {NaN, 1, 3} keeps NaN.
template <typename T, typename Less>
T pick(const std::vector<T> &values, Less better)
{
    if (values.empty())
        throw std::invalid_argument("empty array");
    T result = values.front();
    for (size_t i = 1; i < values.size(); ++i)
        if (better(values[i], result))
            result = values[i];
    return result;
}

int compareVariants(const QVariant &a, const QVariant &b)
{
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    // Unordered pairs count as equal here, so a variant that cannot be compared never replaces the
    // current result.
    return 0;
}

} // namespace

void SwapInt(int32_t &a, int32_t &b) { std::swap(a, b); }
void SwapLong(int32_t &a, int32_t &b) { std::swap(a, b); }
void SwapInt64(int64_t &a, int64_t &b) { std::swap(a, b); }
int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t MaxInteger(const std::vector<int32_t> &v) { return pick(v, [](auto x, auto r) { return x > r; }); }
int32_t MinInteger(const std::vector<int32_t> &v) { return pick(v, [](auto x, auto r) { return x < r; }); }
int64_t MaxInt64(const std::vector<int64_t> &v) { return pick(v, [](auto x, auto r) { return x > r; }); }
int64_t MinInt64(const std::vector<int64_t> &v) { return pick(v, [](auto x, auto r) { return x < r; }); }
long double MaxFloat(const std::vector<long double> &v) { return pick(v, [](auto x, auto r) { return x > r; }); }
long double MinFloat(const std::vector<long double> &v) { return pick(v, [](auto x, auto r) { return x < r; }); }
double MaxDateTime(const std::vector<double> &v) { return pick(v, [](auto x, auto r) { return x > r; }); }
double MinDateTime(const std::vector<double> &v) { return pick(v, [](auto x, auto r) { return x < r; }); }

QVariant MaxOf(const std::vector<QVariant> &v)
{
    return pick(v, [](const QVariant &x, const QVariant &r) { return compareVariants(x, r) > 0; });
}

QVariant MinOf(const std::vector<QVariant> &v)
{
    return pick(v, [](const QVariant &x, const QVariant &r) { return compareVariants(x, r) < 0; });
}
