#pragma once
// A record of the map's group tables: the auto groups built from the level's
// floors (rooms) and the manual groups the editor user names by hand.

#include <cstdint>
#include <vector>

#include "engine/string/String.h"

struct MapGroup {
    std::int32_t state = 0;          ///< 0 normal, 1 popped; other values stored as given
    std::int32_t previousState = 0;  ///< the state at the last MapManager::updateGroupStates
    std::int32_t visitKey = 0;       ///< key of the last state change (auto table)
    std::int64_t popTime = 0;        ///< milliseconds; 0 when not running
    String name;
    std::vector<std::int32_t> groupsAbove;  ///< auto groups of the rooms stacked above
    std::vector<std::int32_t> secondList;   ///< stored and loaded with the group only

    /// State 0 and an empty name; the rest is kept.
    void reset() {
        state = 0;
        name = String();
    }
};
