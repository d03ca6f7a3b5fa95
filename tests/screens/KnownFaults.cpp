// Faults the sweep finds and lists instead of failing on, each with what is
// wrong: printed on every run until they are mended.
#include "tests/screens/ScreenSweep.h"

namespace sweep {

const std::vector<KnownFault>& knownFaults() {
    static const std::vector<KnownFault> faults = {
        {"", "/WPopupLine/WTextList", "stands out from the pixels under it",
         "a line over the game view takes its speaker's colour, which some tiles share: it wants a plate or a halo"},
        {"", "/WGameBar/WIIHand", "stands out from the pixels under it",
         "the hand's cost and count are dark yellow on the bar's olive plate"},
        {"", "/WCharacter/WQELSelectText", "is crossed by an edge the picture behind it draws",
         "the character window's trait name runs across a column edge of its back picture"},
        {"", "/WSquadEquip/WInvActor/", "is crossed by an edge the picture behind it draws",
         "the inventory's counts and weight run across a well edge of the member's panel picture"},
        {"", "/WSquadEquip/WItemDisplay", "is crossed by an edge the picture behind it draws",
         "a long item name runs across the edge of the item's picture"},
        {"", "/WTeamSetup", "stands out from the pixels under it",
         "the level editor's team setup writes its alignment scale in pure blue, red and black on its dark face"},
        {"password box", "/WMultiSetup/WListBox/WGameItem", "is crossed by an edge the picture behind it draws",
         "the password box stands over the games' list while it asks, and the check sees its rim through the row "
         "it half covers"},
        {"entity editor", "/WToolBar/WPopupFrame/WFrameWindow/", "is crossed by an edge the picture behind it draws",
         "a row at the top of a page the strip scrolled to meets an edge of its group's title bar above it"},
        {"entity editor", "/WToolBar/WPopupFrame/WButton \"Equipped\"",
         "is crossed by an edge the picture behind it draws",
         "the group's title \"Equipped\" runs past the right edge of its title button's face"},
        {"credits", "/WCreditsRoller/WTextList", "is crossed by an edge the picture behind it draws",
         "a credit line coming up from the foot of the roller crosses the edge of the band it rises from"},
        {"Import Image", "/WInputBox \"Input:\"/WIntBox", "stands out from the pixels under it",
         "the input box shows its number in the edit box's light text on a light fill"},
        {"", "/WHeightSlider", "is crossed by an edge the picture behind it draws",
         "the level editor's height slider writes its number on its own track line"},
        {"", "/WFPSBox", "is crossed by an edge the picture behind it draws",
         "the level editor's frame counter lies on the edge of the minimap shown beside it"},
    };
    return faults;
}

}  // namespace sweep
