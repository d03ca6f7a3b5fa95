/*
 * Gathers a client's checksum records into one growing list of lines and compares two such lists
 * line by line, the recorded game's length deciding how far.
 */
#include "tests/support/game/ChecksumLines.h"

namespace gametest {

void keepChecksumLines(const Client& client, ChecksumLines& lines) {
    for (const ChecksumRecord& record : client.localChecksums)
        if (lines.empty() || record.tick > lines.back().first)
            lines.emplace_back(record.tick, Client::wholeStateValue(record));
}

testing::AssertionResult replayPassesTheSameChecksums(const ChecksumLines& recorded, const ChecksumLines& replayed) {
    // Checked first, so that replayed[i] below stays in range.
    if (replayed.size() < recorded.size())
        return testing::AssertionFailure()
               << "the replay passed " << replayed.size() << " checksum ticks, the game " << recorded.size();
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        if (replayed[i] != recorded[i])
            return testing::AssertionFailure()
                   << "the replay parts from the recorded game at checksum tick " << recorded[i].first << ": "
                   << testing::PrintToString(replayed[i]) << " against " << testing::PrintToString(recorded[i]);
    }
    return testing::AssertionSuccess();
}

}  // namespace gametest
