// Writes the starter data's outpost mission, "missions/outpost.mis", and its
// text table under a data folder; with --check, compares them with what it
// would write and fails when one differs or is missing.
//
//   make_outpost_mission --starter <data folder>
//   make_outpost_mission --check <data folder>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "MissionTool.h"
#include "OutpostMission.h"

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "--starter") != 0 && std::strcmp(argv[1], "--check") != 0)) {
        std::fprintf(stderr, "usage: make_outpost_mission --starter|--check <data folder>\n");
        return 2;
    }
    const bool check = std::strcmp(argv[1], "--check") == 0;
    const std::filesystem::path root(argv[2]);
    const std::string mission =
        missiontool::generate(root, [](World& world) { return outpostgen::missionBytes(world); });
    if (mission.empty()) {
        std::fprintf(stderr, "make_outpost_mission: the generator made no mission\n");
        return 1;
    }
    return missiontool::writeOrCheck(
        "make_outpost_mission", root, check,
        {{outpostgen::kMissionPath, mission}, {outpostgen::kSpeechPath, outpostgen::speechText()}});
}
