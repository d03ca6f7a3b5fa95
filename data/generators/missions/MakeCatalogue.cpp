// Writes the starter data's catalogue mission, "missions/catalogue.mis", its
// speech file and its sprite under a data folder; with --check, compares them
// with what it would write and fails when one differs or is missing.
//
//   make_catalogue_mission --starter <data folder>
//   make_catalogue_mission --check <data folder>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "CatalogueMission.h"
#include "MissionTool.h"

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "--starter") != 0 && std::strcmp(argv[1], "--check") != 0)) {
        std::fprintf(stderr, "usage: make_catalogue_mission --starter|--check <data folder>\n");
        return 2;
    }
    const bool check = std::strcmp(argv[1], "--check") == 0;
    const std::filesystem::path root(argv[2]);
    const std::string sprite = cataloguegen::spriteBytes();
    const std::string truckSprite = cataloguegen::truckSpriteBytes();
    // The mission's entities read their sprites, so they are written first.
    for (const auto& [path, bytes] : {std::pair{cataloguegen::kSpritePath, &sprite},
                                      std::pair{cataloguegen::kTruckSpritePath, &truckSprite}}) {
        if (!check && (bytes->empty() || !missiontool::writeFile(root / path, *bytes))) {
            std::fprintf(stderr, "make_catalogue_mission: %s not written\n", path);
            return 1;
        }
    }
    const std::string mission =
        missiontool::generate(root, [](World& world) { return cataloguegen::missionBytes(world); });
    if (mission.empty()) {
        std::fprintf(stderr, "make_catalogue_mission: the generator made no mission\n");
        return 1;
    }
    return missiontool::writeOrCheck("make_catalogue_mission", root, check,
                                     {{cataloguegen::kSpritePath, sprite},
                                      {cataloguegen::kTruckSpritePath, truckSprite},
                                      {cataloguegen::kMissionPath, mission},
                                      {cataloguegen::kSpeechPath, cataloguegen::speechText()}});
}
