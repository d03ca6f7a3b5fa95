// Writes the recruit screens' art: the single-player background
// gui/back/recruitSingle.zar (800 x 600: the title bar, the candidate list's
// well on the left, the arrows' column, the candidate's portrait, name and
// description in the middle, the squad column on the right and the done
// button's strip), the multiplayer squad selection's gui/back/recruitMulti.zar
// (the same places, with the countdown's and the points' plates, the cost
// line under the description, the chat's wells and the exit button's strip)
// and a portrait under gui/char/ for each of the starter campaign's recruits
// and of the ready-made multiplayer characters (a beast's head for the dogs
// and wolves). The hire and dismiss arrows are the
// character selection's (make_selection_art).
//
//   make_recruit_art <data folder>          writes the files
//   make_recruit_art --check <data folder>  exit 0 when they are current
#include <iterator>
#include <string>
#include <vector>

#include "data/generators/entities/ReadyMadeCharacters.h"
#include "data/generators/entities/StarterRecruits.h"
#include "data/generators/gui/ColourCanvas.h"
#include "data/generators/gui/GeneratorOutputs.h"
#include "data/generators/gui/PortraitFace.h"

namespace {

using starter::ColourCanvas;
using starter::rgb;
namespace console = starter::console;

ColourCanvas recruitSingleBackground() {
    ColourCanvas c = console::plate(800, 600);
    // The title bar across the top.
    c.fill(224, 8, 579, 47, console::kWellEdge);
    c.fill(226, 10, 577, 45, rgb(40, 46, 32));
    // The candidate list.
    console::well(c, 33, 93, 378, 448);
    // The arrows' column beside it.
    console::well(c, 408, 92, 460, 190);
    // The candidate on show: portrait, then name and description.
    console::well(c, 457, 86, 544, 198);
    console::well(c, 421, 196, 579, 451);
    // The squad column: three rows of two portraits.
    console::well(c, 616, 81, 790, 525);
    // The view and done buttons' strips.
    c.fill(431, 57, 563, 60, console::kEdge);
    c.fill(644, 549, 790, 552, console::kEdge);
    return c;
}

ColourCanvas recruitMultiBackground() {
    ColourCanvas c = console::plate(800, 600);
    c.fill(224, 8, 579, 47, console::kWellEdge);
    c.fill(226, 10, 577, 45, rgb(32, 40, 48));
    // The countdown's plate, top right, and the points under it.
    console::well(c, 644, 16, 756, 44);
    console::well(c, 636, 66, 744, 84);
    // The candidate list and the custom characters' switch above it.
    console::well(c, 33, 93, 378, 448);
    c.fill(196, 58, 378, 61, console::kEdge);
    console::well(c, 408, 92, 460, 190);
    console::well(c, 457, 86, 544, 198);
    // The description, and the cost line below it.
    console::well(c, 421, 196, 579, 439);
    console::well(c, 421, 437, 579, 453);
    console::well(c, 616, 88, 790, 525);
    // The chat: the lines on the left, the entry beside its title.
    console::well(c, 26, 496, 419, 589);
    console::well(c, 543, 511, 754, 534);
    // The view, exit and done buttons' strips.
    c.fill(431, 57, 563, 60, console::kEdge);
    c.fill(464, 549, 610, 552, console::kEdge);
    c.fill(644, 549, 790, 552, console::kEdge);
    return c;
}

/// A recruit's portrait: a face on a ground of its own, framed.
ColourCanvas recruitPortrait(int seed) {
    ColourCanvas c = starter::portraitOf(seed, rgb(40 + seed * 13 % 50, 36 + seed * 7 % 30, 28),
                                         rgb(200 - seed * 9 % 40, 180 - seed * 11 % 50, 160 - seed * 5 % 40),
                                         rgb(90, 100 + seed * 17 % 60, 80));
    c.frame(rgb(120, 130, 100), rgb(16, 18, 12));
    return c;
}

/// A beast's portrait on a ground of its own, framed as a recruit's is.
ColourCanvas beastPortrait(int seed) {
    ColourCanvas c = starter::beastPortraitOf(seed, rgb(40 + seed * 13 % 50, 36 + seed * 7 % 30, 28));
    c.frame(rgb(120, 130, 100), rgb(16, 18, 12));
    return c;
}

std::vector<starter::Output> recruitArtOutputs() {
    std::vector<starter::Output> files;
    files.push_back({"gui/back/recruitSingle.zar", starter::zarBytes(recruitSingleBackground())});
    files.push_back({"gui/back/recruitMulti.zar", starter::zarBytes(recruitMultiBackground())});
    int seed = 0;
    for (const starterrecruits::Recruit& recruit : starterrecruits::kRecruits) {
        files.push_back({std::string("gui/char/") + recruit.name + ".zar", starter::zarBytes(recruitPortrait(seed++))});
    }
    for (std::size_t i = readymade::kPortraitsDrawnElsewhere; i < std::size(readymade::kCharacters); ++i) {
        const readymade::Character& character = readymade::kCharacters[i];
        // A dog or a wolf shows its own head: a face would pass it off as a person.
        ColourCanvas picture = starter::isBeastRace(character.race) ? beastPortrait(seed) : recruitPortrait(seed);
        ++seed;
        files.push_back({std::string("gui/char/") + character.displayName + ".zar", starter::zarBytes(picture)});
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    return starter::writeOrCheckOutputs(argc, argv, recruitArtOutputs, "; run make_recruit_art <data folder>");
}
