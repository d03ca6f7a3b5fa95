#pragma once
// The kits starter characters carry: a loaded weapon in hand and what goes
// with it in the pack, made from the starter item templates.

#include "ReadyMadeCharacters.h"

class Actor;

namespace starterkits {

/// Puts the kit in the character's hand and pack; false when a piece is missing or not taken.
bool equip(Actor& actor, readymade::Kit which);

}  // namespace starterkits
