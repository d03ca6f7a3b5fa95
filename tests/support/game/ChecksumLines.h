#pragma once
// The checksum lines of a game as one machine kept them (the whole state's
// value at each checksum tick), and the check that a replay of the game
// passed the same ones.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "game/net/Client.h"

namespace gametest {

/// Each checksum tick with the whole state's value there, in tick order.
using ChecksumLines = std::vector<std::pair<std::int32_t, std::int32_t>>;

/// Adds the client's checksum records of the ticks past the last line.
void keepChecksumLines(const Client& client, ChecksumLines& lines);

/// Whether the replay passed every line of the recorded game, each at its
/// tick with its value; the replay may run on past the last.
testing::AssertionResult replayPassesTheSameChecksums(const ChecksumLines& recorded, const ChecksumLines& replayed);

}  // namespace gametest
