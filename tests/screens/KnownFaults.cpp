// Faults the sweep finds on screens that other changes are mending: listed by
// the sweep on every run until they are gone.
#include "tests/screens/ScreenSweep.h"

namespace sweep {

const std::vector<KnownFault>& knownFaults() {
    static const std::vector<KnownFault> faults = {
    };
    return faults;
}

}  // namespace sweep
