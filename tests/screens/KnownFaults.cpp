// Faults the sweep finds on screens that other changes are mending: listed by
// the sweep on every run until they are gone.
#include "tests/screens/ScreenSweep.h"

namespace sweep {

const std::vector<KnownFault>& knownFaults() {
    static const std::vector<KnownFault> faults = {
        {"tileTool", "WText \"Texture Coords\"", "wide in a box",
         "the tile tool's label is being widened with the editors' labels"},
    };
    return faults;
}

}  // namespace sweep
