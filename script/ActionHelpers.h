#pragma once
// Small pieces the trigger actions and conditions share: their choice
// lists, texts of numbers, wrapping sums and the warning of an empty tag.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/map/EntityHandle.h"
#include "engine/string/String.h"
#include "game/entity/EntityStream.h"

namespace actionhelpers {

/// Every own field of an action or condition is a row of the trigger editor.
inline constexpr std::int32_t kShown = 2;

/// Choice lists are built only for the editor's passes.
inline bool listsChoices(const EntityStream& stream) {
    return stream.mode == EntityStream::Describe || stream.mode == EntityStream::Apply;
}

/// The room an open list takes below its row: 18 pixels a choice and 5.
inline std::int32_t listHeight(const std::vector<String>& choices) {
    return static_cast<std::int32_t>(choices.size()) * 18 + 5;
}

inline String number(std::int32_t value) { return String(std::to_string(value).c_str()); }

/// Sums add in 32 bits and wrap as such, the same on every machine.
inline std::int32_t add32(std::int32_t sum, std::int32_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) + static_cast<std::uint32_t>(value));
}

/// The names of the World's teams in use, in record order.
std::vector<String> teamsInUse();

/// The handles under the tag; none reports the warning given.
EntityHandleList taggedOrWarn(const char* source, const String& tag, const char* warning);

}  // namespace actionhelpers
