// Faults the sweep finds and lists instead of failing on, each with what is
// wrong: printed on every run until they are mended.
#include "tests/screens/ScreenSweep.h"

namespace sweep {

const std::vector<KnownFault>& knownFaults() {
    static const std::vector<KnownFault> faults = {};
    return faults;
}

}  // namespace sweep
