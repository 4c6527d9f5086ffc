#pragma once
// Minimum, maximum and swap over numbers, date-times and variants. Among equal values in an
// array the first one wins. The array routines need at least one element.
#include <QVariant>

#include <cstdint>
#include <vector>

void SwapInt(int32_t &a, int32_t &b);
void SwapLong(int32_t &a, int32_t &b);
void SwapInt64(int64_t &a, int64_t &b);
int32_t Max(int32_t a, int32_t b);
int32_t Min(int32_t a, int32_t b);
int32_t MaxInteger(const std::vector<int32_t> &values);
int32_t MinInteger(const std::vector<int32_t> &values);
int64_t MaxInt64(const std::vector<int64_t> &values);
int64_t MinInt64(const std::vector<int64_t> &values);
long double MaxFloat(const std::vector<long double> &values);
long double MinFloat(const std::vector<long double> &values);
double MaxDateTime(const std::vector<double> &values);
double MinDateTime(const std::vector<double> &values);
QVariant MaxOf(const std::vector<QVariant> &values);
QVariant MinOf(const std::vector<QVariant> &values);
