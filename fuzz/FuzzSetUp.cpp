// Linked into every fuzz target: before the first input, fatal reports are
// made to trap (see FuzzInput.h). libFuzzer calls LLVMFuzzerInitialize itself;
// the replay driver of the normal build calls it too.
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    fuzzinput::trapFatalReports();
    return 0;
}
