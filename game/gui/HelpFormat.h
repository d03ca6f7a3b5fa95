#pragma once
// Help texts are data and some of them are printf formats. They are never
// handed to printf: this formatter accepts only the conversions the caller
// supplies, in their order, and otherwise shows the text as it stands.

#include <cstdint>
#include <initializer_list>
#include <span>

#include "engine/string/String.h"

/// One value for a checked format: a text for %s or a number for %d.
struct HelpArgument {
    HelpArgument(const String& value) : text(value), isNumber(false) {}  // NOLINT: converting on purpose
    HelpArgument(const char* value) : text(value), isNumber(false) {}    // NOLINT
    HelpArgument(std::int32_t value) : number(value), isNumber(true) {}  // NOLINT

    String text;
    std::int32_t number = 0;
    bool isNumber;
};

/// The format with its conversions filled in. "%%" is a percent sign; "%s"
/// and "%d" take the next argument, which must be of that kind. Any other
/// conversion, a flag or width, a kind that does not match, or more
/// conversions than arguments leaves the format as it stands. Fewer
/// conversions than arguments are fine: a text may leave values out.
String formatHelpText(const String& format, std::span<const HelpArgument> arguments);
String formatHelpText(const String& format, std::initializer_list<HelpArgument> arguments);
