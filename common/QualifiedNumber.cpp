/*
 * Turns the comparison into its display text: the mode picks the words, and equal bounds collapse
 * into a single number.
 */
#include "common/QualifiedNumber.h"

#include <cstdio>

String QualifiedNumber::toString() const {
    const char* word = nullptr;
    switch (mode) {
        case LessThan:
            word = "Less than";
            break;
        case MoreThan:
            word = "More than";
            break;
        case Exactly:
            word = "Exactly";
            break;
        default:
            return String();
    }
    // The longest text, such as "Less than -32768--32767", has 23 characters, so it fits.
    char text[48];
    if (bound1 == bound2) {
        std::snprintf(text, sizeof text, "%s %d", word, static_cast<int>(bound1));
    } else {
        std::snprintf(text, sizeof text, "%s %d-%d", word, static_cast<int>(bound1), static_cast<int>(bound2));
    }
    return String(text);
}
