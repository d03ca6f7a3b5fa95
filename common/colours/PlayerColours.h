#pragma once
// The sixteen multiplayer player colours: the lobby's colour list, the
// player rows and chat lines, and the tint a spawned member takes. They are
// the team colours of the character rules, looked up by colour number.

#include <cstdint>

#include "engine/render/TintEntry.h"

/// A player colour has the layout of a tint entry and is copied as one.
using ColourEntry = TintEntry;

/// The entry of a colour number; only its low four bits count, so any number
/// gives an entry.
const ColourEntry& playerColours(std::int32_t colourNumber);
