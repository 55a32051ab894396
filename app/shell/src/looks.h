#pragma once
// The application looks (AppLook ids 32833-32842) as palettes on Qt's
// Fusion style.

#include <cstdint>

constexpr int kLookFirst = 32833;
constexpr int kLookLast = 32842;
constexpr int kLookDefault = 32838; // blue

// Applies the look to the application; any id outside the range gives the
// default, which is returned so the caller can store it.
int applyLook(int look);
