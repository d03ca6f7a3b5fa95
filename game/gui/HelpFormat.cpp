/*
 * Fills in help texts in one pass over the format, building the result apart from it, so that a
 * mismatch found late still returns the original and not a half-filled text.
 */
#include "game/gui/HelpFormat.h"

#include <string>

String formatHelpText(const String& format, std::span<const HelpArgument> arguments) {
    std::string out;
    std::size_t next = 0;
    const char* text = format.c_str();
    const std::size_t length = format.length();
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // A percent sign at the very end has no conversion letter after it to read.
        if (i + 1 >= length) return format;
        const char conversion = text[++i];
        if (conversion == '%') {
            out.push_back('%');
            continue;
        }
        // The count is tested before the argument is read; "%%" was handled above and uses none
        // up.
        if ((conversion != 's' && conversion != 'd') || next >= arguments.size()) return format;
        const HelpArgument& argument = arguments[next++];
        if (argument.isNumber != (conversion == 'd')) return format;
        if (argument.isNumber)
            out += std::to_string(argument.number);
        else
            out.append(argument.text.c_str(), argument.text.length());
    }
    return String(out.c_str(), static_cast<std::uint32_t>(out.size()));
}

String formatHelpText(const String& format, std::initializer_list<HelpArgument> arguments) {
    return formatHelpText(format, std::span<const HelpArgument>(arguments.begin(), arguments.size()));
}
