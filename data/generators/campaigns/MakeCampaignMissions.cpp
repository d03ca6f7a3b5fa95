// Writes the starter campaign's three missions and two encounter landscapes
// under "campaigns/missions/qel" and their text tables under
// "locale/missions/qel"; with --check, compares
// them with what it would write and fails when one differs or is missing.
//
//   make_campaign_missions --starter <data folder>
//   make_campaign_missions --check <data folder>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "CampaignMissions.h"
#include "data/generators/missions/MissionTool.h"

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "--starter") != 0 && std::strcmp(argv[1], "--check") != 0)) {
        std::fprintf(stderr, "usage: make_campaign_missions --starter|--check <data folder>\n");
        return 2;
    }
    const bool check = std::strcmp(argv[1], "--check") == 0;
    const std::filesystem::path root(argv[2]);
    std::vector<std::pair<std::string, std::string>> files;
    for (std::int32_t index = 0; index < campaignmissiongen::kMissionCount; ++index) {
        const std::string mission = missiontool::generate(
            root, [index](World& world) { return campaignmissiongen::missionBytes(world, index); });
        if (mission.empty()) {
            std::fprintf(stderr, "make_campaign_missions: the generator made no %s\n",
                         campaignmissiongen::missionPath(index));
            return 1;
        }
        files.emplace_back(campaignmissiongen::missionPath(index), mission);
        files.emplace_back(campaignmissiongen::speechPath(index), campaignmissiongen::speechText(index));
    }
    for (std::int32_t index = 0; index < campaignmissiongen::kLandscapeCount; ++index) {
        const std::string landscape = missiontool::generate(
            root, [index](World& world) { return campaignmissiongen::landscapeBytes(world, index); });
        if (landscape.empty()) {
            std::fprintf(stderr, "make_campaign_missions: the generator made no %s\n",
                         campaignmissiongen::landscapePath(index));
            return 1;
        }
        files.emplace_back(campaignmissiongen::landscapePath(index), landscape);
    }
    files.emplace_back(campaignmissiongen::kLandscapeSpeechPath, campaignmissiongen::landscapeSpeechText());
    return missiontool::writeOrCheck("make_campaign_missions", root, check, files);
}
