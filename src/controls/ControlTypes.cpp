/*
 * Scales an integer by a fraction in long double, so the product cannot overflow int before it is
 * divided and range-checked.
 */
#include "controls/ControlTypes.h"

#include <cmath>

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const long double exact = (long double)number * numerator / denominator;
    const long double rounded = exact < 0 ? -std::floor(-exact + 0.5L) : std::floor(exact + 0.5L);
    if (rounded > 2147483647.0L || rounded < -2147483648.0L)
        return -1;
    return int(rounded);
}
