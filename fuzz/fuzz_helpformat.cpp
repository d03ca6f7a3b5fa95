// Help texts used as formats, from outside bytes, with each argument list the
// game passes. The first byte picks the list, the rest is the format. A
// format the formatter fills must be one printf would fill the same way
// (only %s, %d and %%, matching the list); any other must come back as it
// stands.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "game/gui/HelpFormat.h"

namespace {

/// The conversions of a format, or false when it holds another than %s, %d or %%.
bool conversionsOf(const std::string& format, std::string& kinds) {
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 >= format.size()) return false;
        const char c = format[++i];
        if (c == '%') continue;
        if (c != 's' && c != 'd') return false;
        kinds.push_back(c);
    }
    return true;
}

/// printf of a format already known to hold only the conversions of the list.
std::string reference(const std::string& format, const std::vector<HelpArgument>& list, std::size_t used) {
    // Every conversion is %s or %d: fill them one at a time through snprintf.
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out.push_back(format[i]);
            continue;
        }
        const char c = format[++i];
        if (c == '%') {
            out.push_back('%');
            continue;
        }
        char buffer[32];
        if (c == 'd') {
            std::snprintf(buffer, sizeof buffer, "%d", list[next].number);
            out += buffer;
        } else {
            out.append(list[next].text.c_str(), list[next].text.length());
        }
        ++next;
    }
    if (next != used) __builtin_trap();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 0x4000) return 0;
    const std::vector<std::vector<HelpArgument>> lists = {
        {String("Ada"), 7, 20, 3},                 // a squad tab
        {String("Ada")},                           // a dead member's tab
        {String("lockpick"), String("%s%n"), 95},  // a skill with a hostile name
        {},
    };
    const std::vector<HelpArgument>& list = lists[data[0] % lists.size()];
    // The text ends at a NUL, as a table's value does.
    std::string format(reinterpret_cast<const char*>(data + 1), size - 1);
    format = format.c_str();

    const String result = formatHelpText(String(format.c_str()), list);
    const std::string got(result.c_str(), result.length());

    std::string kinds;
    bool fillable = conversionsOf(format, kinds) && kinds.size() <= list.size();
    for (std::size_t k = 0; fillable && k < kinds.size(); ++k) fillable = list[k].isNumber == (kinds[k] == 'd');
    const std::string expected = fillable ? reference(format, list, kinds.size()) : format;
    if (got != expected) __builtin_trap();
    return 0;
}
