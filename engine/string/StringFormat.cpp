// printf-style formatting into String and sscanf-style parsing out of it.

#include <locale.h>

#include <cstdio>
#include <mutex>

#include "engine/memory/CriticalSection.h"
#include "engine/string/String.h"
#include "engine/string/TextFormat.h"

namespace {

constexpr std::size_t kSharedBufferSize = 4096;
constexpr std::size_t kStackBufferSize = 2048;

/// Switches this thread to the "C" locale for its lifetime, so that numbers are
/// read the same way whatever locale the process has set.
class CLocaleScope {
public:
    CLocaleScope() {
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (cLocale != static_cast<locale_t>(nullptr)) previous_ = uselocale(cLocale);
    }
    ~CLocaleScope() {
        if (previous_ != static_cast<locale_t>(nullptr)) uselocale(previous_);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_ = static_cast<locale_t>(nullptr);
};

/// Formats at most size - 1 characters into buffer and always terminates it.
/// Answers the number of characters, or -1 when the text was cut or could not be formatted.
int formatInto(char* buffer, std::size_t size, const char* format, va_list arguments)
    __attribute__((format(printf, 3, 0)));

int formatInto(char* buffer, std::size_t size, const char* format, va_list arguments) {
    const int produced = textformat::formatText(buffer, size, format, arguments);
    buffer[size - 1] = '\0';
    if (produced < 0) {
        buffer[0] = '\0';
        return -1;
    }
    return static_cast<std::size_t>(produced) > size - 1 ? -1 : produced;
}

/// One shared buffer with its lock, as String::format and formatString each own.
struct SharedFormatBuffer {
    CriticalSection lock;
    char text[kSharedBufferSize] = {};
};

SharedFormatBuffer stringFormatBuffer;
SharedFormatBuffer formatStringBuffer;

}  // namespace

int String::format(const char* format, ...) {
    const std::lock_guard<CriticalSection> guard(stringFormatBuffer.lock);
    va_list arguments;
    va_start(arguments, format);
    const int produced = formatInto(stringFormatBuffer.text, kSharedBufferSize, format, arguments);
    va_end(arguments);
    assignText(stringFormatBuffer.text);
    return produced;
}

const String& formatString(const char* format, ...) {
    // Never destroyed: a destructor at exit may still format a message.
    static String* const result = new String();
    const std::lock_guard<CriticalSection> guard(formatStringBuffer.lock);
    va_list arguments;
    va_start(arguments, format);
    formatInto(formatStringBuffer.text, kSharedBufferSize, format, arguments);
    va_end(arguments);
    result->assignText(formatStringBuffer.text);
    return *result;
}

int String::vformat(String& out, const char* format, va_list arguments) {
    char buffer[kStackBufferSize];
    const int produced = formatInto(buffer, kStackBufferSize, format, arguments);
    out.assignText(buffer);
    return produced;
}

int String::scan(const char* format, ...) const {
    va_list arguments;
    va_start(arguments, format);
    const int converted = vscan(*this, format, arguments);
    va_end(arguments);
    return converted;
}

int String::vscan(const String& in, const char* format, va_list arguments) {
    const CLocaleScope locale;
    return std::vsscanf(in.c_str(), format, arguments);
}
