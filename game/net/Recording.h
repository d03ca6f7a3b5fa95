#pragma once
// The replay record of one game: the three setup messages as received
// (GameInfo, StartSeed, SetupStrings) and every frame the client executed.
// Saved as "last.rep" in the folder "replays": the header "<recording>"
// version 2, then one compressed stream of the blocks and the frames.

#include <cstdint>
#include <vector>

#include "game/net/CommandFrame.h"

class BIStream;
class BOStream;
class String;

class Recording {
public:
    static constexpr const char* kTag = "<recording>";
    static constexpr std::int32_t kVersion = 2;
    static constexpr const char* kFolder = "replays";
    static constexpr const char* kLastName = "last.rep";
    /// Caps on what a file may claim before anything is allocated for it:
    /// a setup message, the frames (ten hours of play at a frame a tick) and
    /// the memory every frame takes once read, its bookkeeping included: a
    /// compressed body says nothing of its size, so a small file could
    /// otherwise inflate to gigabytes before it is refused.
    static constexpr std::uint32_t kMaxBlockBytes = 1u << 22;
    static constexpr std::uint32_t kMaxFrames = 1u << 19;
    static constexpr std::uint64_t kMaxFrameBytes = std::uint64_t{1} << 26;

    std::vector<CommandFrame> frames;
    std::vector<std::uint8_t> gameInfo;
    std::vector<std::uint8_t> startSeed;
    std::vector<std::uint8_t> setupStrings;

    /// The header and the compressed body; fail on the stream when a part
    /// could not be written.
    void write(BOStream& out) const;
    /// Replaces everything with the stream's recording. Another tag or
    /// version logs "Unknown tile file type" and fails the stream; a damaged
    /// body or a count beyond its cap fails it too, a body beyond the frame
    /// or memory cap with "Replay refused: ..." logged. A failed read leaves
    /// the recording empty.
    void read(BIStream& in);
    void clear();
    /// Appends the frame unless the recording is full (kMaxFrames frames, or
    /// kMaxFrameBytes held): what is recorded is what a replay may hold.
    bool add(CommandFrame frame);
    void clearFrames();

    void recordGameInfo(const std::uint8_t* msg, std::uint32_t size) { gameInfo.assign(msg, msg + size); }
    void recordStartSeed(const std::uint8_t* msg, std::uint32_t size) { startSeed.assign(msg, msg + size); }
    void recordSetupStrings(const std::uint8_t* msg, std::uint32_t size) { setupStrings.assign(msg, msg + size); }

    /// Writes the file replacing the old one only once it is whole; false when it failed.
    bool save(const String& path) const;
    /// Reads the file; false (an empty recording) when it is missing or refused.
    bool load(const String& path);

    /// Same blocks and the same frames, header, commands and data blocks.
    friend bool operator==(const Recording& a, const Recording& b);

private:
    std::uint64_t heldBytes_ = 0;
};
