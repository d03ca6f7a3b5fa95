#pragma once
// Sound zone files (".szn"): a "<soundZones>" header, a count and the zones
// as the mission stores them, so that a level's sound zones can be moved to
// another level.

#include <cstdint>

#include "game/world/Zone.h"

class BIStream;
class BOStream;

namespace soundzonefile {

inline constexpr const char* kTag = "<soundZones>";
inline constexpr std::int32_t kVersion = 1;
inline constexpr const char* kExtension = "szn";
/// The most zones a file may hold; a larger count is a damaged file.
inline constexpr std::uint32_t kMaxZones = 1u << 16;
/// The fewest bytes a stored zone takes: its header of the oldest version,
/// three colour floats, an empty name and six box floats.
inline constexpr std::int64_t kSmallestZoneBytes = 13 + 2 + 12 + 4 + 24;

enum class ReadResult {
    Read,
    /// Another kind of file: nothing past the header was looked at.
    OtherTag,
    /// A count beyond the bytes left or the cap, or a zone that could not be read.
    Damaged,
};

/// Reads a whole file. The zones go into out only when every one was read;
/// otherwise out is left as it was.
ReadResult readSoundZones(BIStream& in, ZoneList& out);

/// Writes the header, the count and each zone; false when the stream failed.
bool writeSoundZones(BOStream& out, const ZoneList& zones);

}  // namespace soundzonefile
