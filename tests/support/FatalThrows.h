#pragma once
// Makes a fatal report throw FatalError for a test's scope, so that fatal
// paths can be tested without ending the test binary. The previous fatal
// callback comes back afterwards.

#include <stdexcept>
#include <string>

#include "engine/report/ErrorReporter.h"

namespace testsupport {

/// Thrown by a fatal report; what() is the finished line.
class FatalError : public std::runtime_error {
public:
    explicit FatalError(const std::string& line) : std::runtime_error(line) {}
    std::string line() const { return what(); }
};

class FatalThrows {
public:
    FatalThrows();
    ~FatalThrows();
    FatalThrows(const FatalThrows&) = delete;
    FatalThrows& operator=(const FatalThrows&) = delete;

private:
    static int raise(const char* line);

    ErrorReporter::Callback previousCallback_;
};

}  // namespace testsupport
