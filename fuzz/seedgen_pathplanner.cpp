// Writes seed inputs for fuzz_pathplanner: an empty plan, a plan of three
// waypoints, one whose current waypoint lies beyond it, and cut copies.
#include <string>
#include <vector>

#include "fuzz/FuzzStream.h"
#include "fuzz/SeedWriter.h"
#include "game/entity/actor/PathPlanner.h"

namespace {

std::string bytesOf(const PathPlanner& planner) {
    return fuzzinput::bytesOf([&](BOStream& out) { planner.write(out); });
}

bool write(const std::string& folder) {
    PathPlanner empty(Integer3(2, 8, 2), nullptr, false);
    PathPlanner three(Integer3(2, 8, 2), nullptr, true);
    three.waypoints = {Integer3(8, 8, 8), Integer3(12, 8, 8), Integer3(12, 8, 20)};
    three.current = 1;
    three.radius = 0.5f;
    three.requestedGoal = Integer3(12, 8, 24);
    three.goal = Integer3(12, 8, 20);
    const std::string plan = bytesOf(three);
    std::string beyond = plan;
    beyond[4 + 36 + 12] = 7;
    const std::vector<seedwriter::Seed> seeds{
        {"empty.bin", bytesOf(empty)},
        {"three.bin", plan},
        {"beyond.bin", beyond},
        {"cut.bin", plan.substr(0, 30)},
        {"cutend.bin", plan.substr(0, plan.size() - 1)},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }
