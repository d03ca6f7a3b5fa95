#pragma once
// Drawing a qualified number: one draw of the World's generator between the
// bounds, and the comparison of a value with it.

#include "common/QualifiedNumber.h"

/// A number between the bounds (either order), one draw of the World's
/// generator, truncated; the draw's scale stops just short of the larger
/// bound ({3, 5} gives 3 or 4).
int rollQualifiedNumber(const QualifiedNumber& number);
/// Compares the value with a fresh roll (which is always drawn); an unknown
/// mode is logged and answers false.
bool testQualifiedNumber(const QualifiedNumber& number, int value);
