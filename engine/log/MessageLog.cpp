/*
 * Stores the run's texts in one function-local vector and passes each new one to a window pointer
 * held beside it. addLogMessage looks back over the newest entries, appends, then notifies, while
 * messageLogFileBytes works only on the vector it is given.
 */
#include "engine/log/MessageLog.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kRepeatWindow = 5;

LogSink* openLogWindow = nullptr;

// Exact and case-sensitive whatever String::caseSensitivity says.
bool sameText(const String& a, const String& b) {
    if (a.c_str() == b.c_str()) return true;
    return a.length() == b.length() && std::memcmp(a.c_str(), b.c_str(), a.length()) == 0;
}

}  // namespace

std::vector<String>& messageLog() {
    static std::vector<String> texts;
    return texts;
}

bool addLogMessage(const String& text) {
    std::vector<String>& texts = messageLog();
    const std::size_t checked = std::min(texts.size(), kRepeatWindow);
    for (std::size_t i = 0; i < checked; ++i) {
        // i = 0 is the newest text: with seven stored, indexes 6 down to 2 are compared.
        if (sameText(texts[texts.size() - 1 - i], text)) return false;
    }
    texts.push_back(text);
    if (openLogWindow != nullptr) openLogWindow->addLine(text);
    return true;
}

// Only the pointer is kept, so a window must be unregistered before it is destroyed.
void setLogWindow(LogSink* window) { openLogWindow = window; }

LogSink* logWindow() { return openLogWindow; }

std::string messageLogFileBytes(const std::vector<String>& texts) {
    std::string bytes;
    for (const String& text : texts) {
        std::uint32_t length = text.length();
        // Skipped before length - 1 is taken, which would wrap round for an unsigned 0.
        if (length == 0) continue;
        if (text.c_str()[length - 1] == '\n') --length;
        bytes.append(text.c_str(), length);
        bytes += "\r\n";
    }
    return bytes;
}

void resetMessageLogForTests() {
    messageLog().clear();
    openLogWindow = nullptr;
}
