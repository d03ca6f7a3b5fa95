#include "tests/support/WarningCapture.h"

namespace testsupport {
namespace {

WarningCapture* activeCapture = nullptr;

}  // namespace

WarningCapture::WarningCapture()
    : previousCallback_(ErrorReporter::warningReporter().setCallback(&WarningCapture::capture)),
      previousCapture_(activeCapture) {
    activeCapture = this;
}

WarningCapture::~WarningCapture() {
    activeCapture = previousCapture_;
    ErrorReporter::warningReporter().setCallback(previousCallback_);
}

bool WarningCapture::contains(std::string_view text) const {
    for (const std::string& line : lines_) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

int WarningCapture::capture(const char* line) {
    if (activeCapture == nullptr) return 0;
    activeCapture->lines_.emplace_back(line != nullptr ? line : "");
    return activeCapture->answer_;
}

}  // namespace testsupport
