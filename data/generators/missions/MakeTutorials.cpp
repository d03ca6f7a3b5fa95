// Writes the starter data's four tutorial missions under
// "campaigns/missions/tutorials" and their text tables under
// "locale/missions"; with --check, compares them with what it would write
// and fails when one differs or is missing.
//
//   make_tutorial_missions --starter <data folder>
//   make_tutorial_missions --check <data folder>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "MissionTool.h"
#include "TutorialMissions.h"

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "--starter") != 0 && std::strcmp(argv[1], "--check") != 0)) {
        std::fprintf(stderr, "usage: make_tutorial_missions --starter|--check <data folder>\n");
        return 2;
    }
    const bool check = std::strcmp(argv[1], "--check") == 0;
    const std::filesystem::path root(argv[2]);
    std::vector<std::pair<std::string, std::string>> files;
    for (std::int32_t index = 0; index < tutorialgen::kTutorialCount; ++index) {
        const std::string mission =
            missiontool::generate(root, [index](World& world) { return tutorialgen::missionBytes(world, index); });
        if (mission.empty()) {
            std::fprintf(stderr, "make_tutorial_missions: the generator made no %s\n", tutorialgen::missionPath(index));
            return 1;
        }
        files.emplace_back(tutorialgen::missionPath(index), mission);
        files.emplace_back(tutorialgen::speechPath(index), tutorialgen::speechText(index));
    }
    return missiontool::writeOrCheck("make_tutorial_missions", root, check, files);
}
