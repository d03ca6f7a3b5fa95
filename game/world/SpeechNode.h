#pragma once
// A speech node: a named set of up to six line keys into the mission text
// table, each with the speech event it raises, said as floating text
// ("Floating") or in the dialogue window ("Windowed"). Stored as
// "<speech_node>"; the World's list of them as "<speechList>".

#include <array>
#include <cstdint>
#include <vector>

#include "engine/string/String.h"

class BIStream;
class BOStream;

struct SpeechNode {
    static constexpr std::int32_t kVersion = 3;
    static constexpr std::size_t kLineCount = 6;
    enum Kind : std::uint8_t { Floating = 0, Windowed = 1 };

    /// Versions 1 to 3 (a higher one reads as 3); a wrong tag warns "invalid speech node".
    bool read(BIStream& in);
    bool write(BOStream& out) const;

    std::uint8_t kind = Floating;
    String name;
    std::array<String, kLineCount> lines;
    std::array<String, kLineCount> lineEvents;
    String defaultEvent;
};

using SpeechNodeList = std::vector<SpeechNode>;

/// The most nodes a stored speech list may hold.
inline constexpr std::uint32_t kMaxSpeechNodes = 1u << 16;
