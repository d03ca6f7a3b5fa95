/*
 * Keeps the wording of the mission's event counts, builds the one-line summary from them, and
 * passes single events on to the current World's tally.
 */
#include "game/world/MissionTally.h"

#include "game/world/World.h"

namespace {

// A count of exactly 1 takes the first form; every other count, 0 included, takes the second.
struct EventNames {
    const char* one;
    const char* many;
};

// In MissionEvent order.
constexpr EventNames kNames[MissionTally::kEventCount] = {
    {"shot", "shots"},
    {"hit", "hits"},
    {"death", "deaths"},
    {"door opened", "doors opened"},
    {"trap set off", "traps set off"},
    {"trap found", "traps found"},
    {"path planned", "paths planned"},
    {"step along a path", "steps along paths"},
};

}  // namespace

String MissionTally::text() const {
    String text;
    for (std::size_t i = 0; i < kEventCount; ++i) {
        String part;
        // The separator goes before each entry but the first, giving "0 shots, 1 hit, 2 deaths".
        part.format("%s%lld %s", i == 0 ? "" : ", ", static_cast<long long>(counts[i]),
                    counts[i] == 1 ? kNames[i].one : kNames[i].many);
        text += part;
    }
    return text;
}

void tallyMissionEvent(MissionEvent event) {
    if (theWorld != nullptr) theWorld->tally.add(event);
}
