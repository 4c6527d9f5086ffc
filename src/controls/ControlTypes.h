#pragma once
// Arithmetic helpers of the controls (colours and font styles are in base/Graphics.h).
#include "base/Graphics.h"

#include <cstdint>

// number * numerator / denominator rounded to the nearest, halves away from zero; -1 when the
// denominator is 0 (the platform routine's answer).
int MulDiv(int number, int numerator, int denominator);
