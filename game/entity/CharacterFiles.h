#pragma once
// Character files (".chr", also the network character transfer):
// "<character>" version 1, a kind byte, then either the entity file of a
// built-in multiplayer character (kind 0) or the character's delta with the
// template paths and stack counts of its multiplayer items (kind 1): the
// three hand slots first, then the inventory in order.

#include <cstdint>

#include "engine/map/EntityHandle.h"
#include "engine/string/String.h"

class BIStream;
class BOStream;

/// False unless the entity is an actor or when the stream failed.
bool writeCharacterFile(BOStream& out, EntityHandle handle);
/// The actor of a character file; 0:0 (with nothing left behind) when the
/// file is not one or cannot be read.
EntityHandle readCharacterFile(BIStream& in, std::int32_t deltaOption);
bool saveCharacterFile(const String& path, EntityHandle handle);
/// 0:0 when the file cannot be opened.
EntityHandle loadCharacterFile(const String& path, std::int32_t deltaOption);
