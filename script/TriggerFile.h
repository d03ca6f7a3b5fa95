#pragma once
// Trigger files (".trg"): a whole trigger list on its own, as the trigger
// editor loads and saves it. A u32 length N, then a compressed file (its own
// length word N and a zlib stream) whose N bytes are one "<TriggerManager>".

#include <cstdint>

#include "engine/string/String.h"

class File;
class TriggerManager;

namespace triggerfile {

/// The largest list a trigger file may claim; checked before allocating.
inline constexpr std::uint32_t kMaxListBytes = 64u * 1024u * 1024u;

/// The file's bytes for the manager's list; false when the list cannot be written.
bool encode(TriggerManager& manager, String& bytes);
/// Reads a trigger file from the source's position into a scratch list; only
/// a complete read replaces the manager's list. False (the list kept) for a
/// length above the cap, length words that disagree, a short or damaged
/// stream or a body that is no whole "<TriggerManager>".
bool decode(File* source, TriggerManager& manager);

/// Loads the file at the engine path, warning with the path on any failure.
bool load(const String& path, TriggerManager& manager);
/// Saves through the file manager's safe save: a failure warns with the path
/// and the old file stays.
bool save(const String& path, TriggerManager& manager);

}  // namespace triggerfile
