#pragma once
// Input recorded per world tick for replays: while recording, the window
// manager's handled input of each frame is moved into the entry of the
// current tick; a recorded file played back hands each entry to the window
// manager when the world reaches its tick. Saved as "last.inp" in the folder
// "replays": the header "inprec" version 1, then one compressed stream of
// entries (tick, 12 reserved bytes, the 28-byte records).

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/gui/InputRecord.h"
#include "engine/string/String.h"

class BIStream;
class BOStream;
class WWindowManager;

class RecordedInput {
public:
    static constexpr const char* kTag = "inprec";
    static constexpr std::int32_t kVersion = 1;
    static constexpr const char* kFolder = "replays";
    static constexpr const char* kLastName = "last.inp";
    /// Caps on what a file may claim before anything is allocated for it:
    /// an entry a tick for ten hours (an empty entry compresses to almost
    /// nothing, so a small file could otherwise claim gigabytes).
    static constexpr std::uint32_t kMaxEntries = 1u << 19;
    static constexpr std::uint32_t kMaxRecordsPerEntry = 1u << 20;
    /// The most records of a whole file, about an hour of busy input.
    static constexpr std::uint64_t kMaxTotalRecords = 1u << 20;

    struct Entry {
        std::int32_t tick = 0;
        std::array<std::uint8_t, 12> reserved{};  ///< written as zeros, never interpreted
        std::vector<InputRecord> records;

        friend bool operator==(const Entry& a, const Entry& b) = default;
    };

    /// The header and the compressed entries; fail on the stream when a part
    /// could not be written.
    void write(BOStream& out) const;
    /// Replaces the entries with those of the stream. Another tag or version,
    /// a count beyond its cap or the bytes left, or a stream failure sets the
    /// stream's fail state and leaves no entries; only a count beyond its cap
    /// is reported ("Recorded input refused: ...").
    void read(BIStream& in);

    /// Reads the named file of the folder "replays"; false when it is
    /// missing or unreadable (no entries then).
    bool load(const String& name);
    /// Writes "replays/last.inp", making the folder; false when it failed.
    bool saveLast() const;

    /// One recording step: on the first tick with no entries the manager's
    /// earlier records are dropped; the frame's records are moved into the
    /// entry of this tick (appended when the last entry is another tick's);
    /// the manager keeps recording.
    void recordTick(WWindowManager& manager, std::int32_t worldTick);
    /// One playback step: when the first entry is for this tick its records
    /// are replayed through the manager and the entry goes; answers whether
    /// it played. Entries of passed ticks stay and block the ones behind.
    bool playTick(WWindowManager& manager, std::int32_t worldTick);

    bool empty() const { return entries.empty(); }

    std::deque<Entry> entries;
};
