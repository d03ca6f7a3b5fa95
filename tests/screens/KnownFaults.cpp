// Faults the sweep finds on screens that other changes are mending: listed by
// the sweep on every run until they are gone.
#include "tests/screens/ScreenSweep.h"

namespace sweep {

const std::vector<KnownFault>& knownFaults() {
    static const std::vector<KnownFault> faults = {
        {"every group open", "WText \"Enable Script Events:\"", "is cut by",
         "the tool strip puts every value at one column, left of where this long label ends"},
        {"the fields to print", "WText \"Enable Script Events:\"", "is cut by",
         "the print's field choice lays its rows out on the same tool strip, one value column for all"},
        {"every group open", "WSegmentColorPicker/WListBox/WScrollBar/WImageButton", "covered where it takes clicks",
         "the tint picker's preset list, 19 pixels tall, is shorter than its scroll bar's two arrow buttons"},
    };
    return faults;
}

}  // namespace sweep
