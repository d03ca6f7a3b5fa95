// Writes seed inputs for fuzz_pathsearch: searches round a wall stopped after
// their first slice and a few more, a finished plan, and cut copies.
#include <memory>
#include <string>
#include <vector>

#include "engine/map/tests/MapTestScene.h"
#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/FuzzStream.h"
#include "fuzz/SeedWriter.h"
#include "game/entity/actor/PathPlanner.h"

namespace {

// Turns planners into seed bytes, the plan first and its search state straight after it. The
// search lambda in write builds a planner, runs further slices and returns these bytes, while one
// planner is filled by hand. The world is declared before every planner, so it outlives them all.
std::string bytesOf(const PathPlanner& planner) {
    return fuzzinput::bytesOf([&](BOStream& out) {
        planner.write(out);
        planner.writeSearch(out);
    });
}

bool write(const std::string& folder) {
    entityfuzz::ScopedWorld world;
    maptest::placeTile(world->map, 1, {0, 6, 0}, {64, 8, 64});
    // This wall crosses z 30 to 32, between the start at z 20 and the goal at z 44. It leaves four
    // units of floor free at each end in x.
    maptest::placeTile(world->map, 2, {4, 8, 30}, {60, 20, 32});
    const auto search = [](std::int32_t slice, int moreSlices, bool partial) {
        auto p = std::make_unique<PathPlanner>(Integer3(30, 8, 20), Integer3(32, 8, 44), Integer3(2, 8, 2), nullptr,
                                               slice, 2000, partial, 0.0f, false, false, false);
        // The loop ends early once the planner has finished.
        for (int i = 0; i < moreSlices && !p->finished; ++i) p->runSlice();
        return bytesOf(*p);
    };
    PathPlanner plan(Integer3(2, 8, 2), nullptr, false);
    plan.waypoints = {Integer3(8, 8, 8), Integer3(12, 8, 8)};
    plan.current = 1;
    const std::string first = search(12, 0, false);
    const std::vector<seedwriter::Seed> seeds{
        {"first.bin", first},
        {"later.bin", search(12, 5, true)},
        {"small.bin", search(3, 0, false)},
        {"plan.bin", bytesOf(plan)},
        {"cut.bin", first.substr(0, first.size() / 2)},
        {"cutend.bin", first.substr(0, first.size() - 1)},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }
