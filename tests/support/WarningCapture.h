#pragma once
// Captures the warnings reported during a test's scope instead of letting them
// reach the log stream; the previous warning callback comes back afterwards.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/report/ErrorReporter.h"

namespace testsupport {

class WarningCapture {
public:
    WarningCapture();
    ~WarningCapture();
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;

    /// The finished warning lines, in the order reported.
    const std::vector<std::string>& lines() const { return lines_; }
    std::size_t count() const { return lines_.size(); }
    /// True when some captured line contains the text.
    bool contains(std::string_view text) const;
    void clear() { lines_.clear(); }
    /// What the callback answers to the reporting code (0 by default).
    void setAnswer(int answer) { answer_ = answer; }

private:
    static int capture(const char* line);

    std::vector<std::string> lines_;
    int answer_ = 0;
    ErrorReporter::Callback previousCallback_;
    WarningCapture* previousCapture_;
};

}  // namespace testsupport
