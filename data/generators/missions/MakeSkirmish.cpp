// Writes a generated skirmish mission, its speech texts and its fighters'
// sprite under a data folder: <folder>/<mission>, <mission> with
// "_speech.txt" for ".mis", and <folder>/sprites/skirmisher.spr.
// With --starter, writes the starter data's skirmish, "missions/skirmish.mis",
// its speech file and its triggers as the trigger editor's file
// "editor/triggers/skirmish.trg" (the sprite comes from make_skirmish_art);
// with --check, compares those three files with what it would write and
// fails when one differs or is missing.
//
//   make_skirmish_mission [--view-triggers] [--templates <folder>] <data folder> <mission path>
//                         [characters per side]
//
// The open field's trader, chest and truck come from the starter templates:
// --templates names a folder that holds them when the data folder does not.
//   make_skirmish_mission --starter <data folder>
//   make_skirmish_mission --check <data folder>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "MissionTool.h"
#include "SkirmishMission.h"
#include "game/world/World.h"
#include "script/TriggerFile.h"
#include "script/TriggerManager.h"

namespace {

/// The speech file of a mission path: ".mis" becomes "_speech.txt".
std::string speechPathOf(std::string mission) {
    if (mission.size() > 4 && mission.compare(mission.size() - 4, 4, ".mis") == 0) mission.resize(mission.size() - 4);
    return mission + "_speech.txt";
}

/// The mission's bytes, made with the folder as the search path (the
/// characters read their sprite from it); empty on failure. With triggers,
/// also its trigger list as a trigger file.
std::string generate(const std::filesystem::path& root, const skirmishgen::Options& options,
                     std::string* triggers = nullptr, const std::filesystem::path& templates = {}) {
    return missiontool::generate(
        root,
        [&](World& world) {
            std::string bytes = skirmishgen::missionBytes(world, options);
            String trg;
            if (triggers != nullptr && !bytes.empty() && triggerfile::encode(world.triggers, trg))
                *triggers = std::string(trg.c_str(), trg.length());
            return bytes;
        },
        templates);
}

/// The starter skirmish: written, or with check compared with what is there.
int writeStarter(const std::filesystem::path& root, bool check) {
    skirmishgen::Options options = skirmishgen::starterOptions();
    const std::string mission = "missions/skirmish.mis";
    const std::string speech = speechPathOf(mission);
    options.speechFile = speech.c_str();
    std::string triggers;
    const std::string bytes = generate(root, options, &triggers);
    if (bytes.empty() || triggers.empty()) {
        std::fprintf(stderr, "make_skirmish_mission: the generator made no mission\n");
        return 1;
    }
    return missiontool::writeOrCheck(
        "make_skirmish_mission", root, check,
        {{mission, bytes}, {speech, skirmishgen::speechText()}, {"editor/triggers/skirmish.trg", triggers}});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && (std::strcmp(argv[1], "--starter") == 0 || std::strcmp(argv[1], "--check") == 0))
        return writeStarter(std::filesystem::path(argv[2]), std::strcmp(argv[1], "--check") == 0);
    skirmishgen::Options options;
    std::filesystem::path templates;
    for (;;) {
        if (argc >= 2 && std::strcmp(argv[1], "--view-triggers") == 0) {
            options.viewTriggers = true;
            --argc;
            ++argv;
        } else if (argc >= 3 && std::strcmp(argv[1], "--templates") == 0) {
            templates = argv[2];
            argc -= 2;
            argv += 2;
        } else {
            break;
        }
    }
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr,
                     "usage: make_skirmish_mission [--view-triggers] [--templates <folder>] <data folder> "
                     "<mission path> [characters per side]\n"
                     "       make_skirmish_mission --starter|--check <data folder>\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    if (argc == 4) options.perSide = std::atoi(argv[3]);
    if (options.perSide <= 0 || options.perSide > 16) {
        std::fprintf(stderr, "make_skirmish_mission: 1 to 16 characters per side\n");
        return 2;
    }
    const std::string speech = speechPathOf(argv[2]);
    options.speechFile = speech.c_str();
    if (!missiontool::writeFile(root / speech, skirmishgen::speechText())) {
        std::fprintf(stderr, "make_skirmish_mission: %s not written\n", speech.c_str());
        return 1;
    }
    // The characters take their sprite from the folder, so it is written first.
    const std::string sprite = skirmishgen::spriteBytes();
    if (sprite.empty() || !missiontool::writeFile(root / options.spritePath.c_str(), sprite)) {
        std::fprintf(stderr, "make_skirmish_mission: the sprite was not written\n");
        return 1;
    }
    std::string triggers;
    const std::string bytes = generate(root, options, &triggers, templates);
    if (bytes.empty() || triggers.empty()) {
        std::fprintf(stderr, "make_skirmish_mission: the generator made no mission\n");
        return 1;
    }
    if (!missiontool::writeFile(root / argv[2], bytes)) {
        std::fprintf(stderr, "make_skirmish_mission: %s not written\n", argv[2]);
        return 1;
    }
    return 0;
}
