// A stand-in target that checks the shared fuzz set-up itself: its input
// names what it does with the fatal reporter, and ctest checks how each run ends.
//   "returns"  a fatal report from a site named with returnFromFatal: answers, the run goes on
//   "fatal"    any other fatal report: the run aborts, saying so
//   "replace"  the target sets its own fatal callback: the driver aborts, saying so
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/report/ErrorReporter.h"
#include "fuzz/FuzzInput.h"

namespace {

constexpr const char* kSource = "fuzz/trap_check";
constexpr long kReturningLine = 2;

int answerZero(const char*) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzinput::silenceWarnings();
    fuzzinput::returnFromFatal({kSource, kReturningLine});
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (input.rfind("returns", 0) == 0) {
        if (reportFatal(kSource, kReturningLine, "%s", "a report the reader returns from") != 0) std::abort();
    } else if (input.rfind("fatal", 0) == 0) {
        reportFatal(kSource, 1, "%s", "an unexpected fatal report");
    } else if (input.rfind("replace", 0) == 0) {
        ErrorReporter::fatalReporter().setCallback(&answerZero);
    }
    return 0;
}
