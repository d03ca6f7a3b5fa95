// Writes the starter data's multiplayer mission, the lobby's first choice:
// "missions/assault/uphill battle.mis", the skirmish field with no fighters
// of its own and four human slots on two teams, with an entry point in each
// quarter of the field, game type 1, its name,
// author and description keys, the texts of those keys in its speech file,
// and a small minimap. With --check, compares the two files with what it
// would write and fails when one differs or is missing.
//
//   make_uphill_battle <data folder>
//   make_uphill_battle --check <data folder>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "MissionTool.h"
#include "SkirmishMission.h"
#include "data/generators/art/SkirmishArt.h"
#include "engine/file/StringFile.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "game/entity/SpawnPoint.h"
#include "game/world/CurrentWorld.h"
#include "game/world/World.h"

namespace {

constexpr const char* kMission = "missions/assault/uphill battle.mis";
constexpr const char* kSpeech = "missions/assault/uphill battle_speech.txt";

std::string speechText() {
    return "// The texts of the multiplayer mission \"uphill battle\".\n"
           "uphill_name = \"Uphill Battle\"\n"
           "uphill_author = \"The starter data\"\n"
           "uphill_description = \"Two teams of two meet on an open field beside a walled corner.\"\n"
           "uphill_north = \"North\"\n"
           "uphill_south = \"South\"\n";
}

/// A 64 x 64 picture of the field: green ground and the walled corner in grey.
Ref<ImageZAR> minimap() {
    const Point size(64, 64);
    Ref<Image8Pal> indices = makeRef<Image8Pal>(size);
    Ref<Image8Gray> alpha = makeRef<Image8Gray>(size);
    {
        ImageLock lockIndices(*indices);
        ImageLock lockAlpha(*alpha);
        for (int y = 0; y < size.y; ++y) {
            for (int x = 0; x < size.x; ++x) {
                const bool wall = x >= 44 && x < 52 && y >= 28 && y < 36;
                indices->row(y)[x] = wall ? 1 : 0;
                alpha->row(y)[x] = 255;
            }
        }
    }
    Ref<Palette> palette = makeRef<Palette>();
    palette->replaceColors({Color(40, 110, 60, 255), Color(150, 150, 150, 255)});
    indices->setPalette(palette);
    return makeRef<ImageZAR>(*indices, *alpha, false);
}

/// Four entry points, one in each quarter of the field, open to every
/// player, team or none: every player's squad enters at a place of its own,
/// out of reach of the others' first shots, and no two walk much further to
/// meet than two at opposite edges did.
bool placeEntries(const skirmishgen::Options& options) {
    const float ground = static_cast<float>(skirmishart::kGroundHeight) * 0.25f;
    const float centre = static_cast<float>(options.mapSize / 2) * 0.25f;
    const float apart = static_cast<float>(options.mapSize / 2 - 96) * 0.25f;
    for (const float dz : {apart, -apart}) {
        for (const float dx : {-apart, apart}) {
            SpawnPoint* point = SpawnPoint::createRegistered();
            if (point == nullptr) return false;
            point->type = "Generic";
            const Vector3 at(centre + dx, ground, centre + dz);
            point->setWorldPosition(at);
            point->position = Integer3(static_cast<std::int32_t>(at.x * 4.0f), static_cast<std::int32_t>(at.y * 4.0f),
                                       static_cast<std::int32_t>(at.z * 4.0f));
            point->farCorner = point->position + Integer3(1, 1, 1);
            point->updateMapCells();
        }
    }
    return true;
}

std::string missionBytes(World& world) {
    skirmishgen::Options options;
    options.name = "uphill_name";
    options.perSide = 0;
    // A field for the players' squads alone.
    options.furnished = false;
    options.speechFile = kSpeech;
    if (!skirmishgen::fillWorld(world, options)) return std::string();
    const CurrentWorld current(&world);
    if (!placeEntries(options)) return std::string();
    MPlayerHeader& header = world.mplayerHeader;
    header.gameType = MPlayerHeader::Skirmish;
    header.maxPlayers = 4;
    header.mapAuthorKey = "uphill_author";
    header.mapDescriptionKey = "uphill_description";
    header.minimapImage = minimap();
    world.teams[1].name = "uphill_north";
    world.teams[2].name = "uphill_south";
    // Four human slots, the teams taking turns.
    const char* names[] = {"North 1", "South 1", "North 2", "South 2"};
    world.players.resize(5);
    for (std::int32_t i = 1; i <= 4; ++i) {
        Player& player = world.players[static_cast<std::size_t>(i)];
        player.index = i;
        player.name = names[i - 1];
        player.info.team = static_cast<std::uint16_t>(i % 2 == 1 ? 1 : 2);
        player.setHuman();
    }
    return skirmishgen::starterMissionBytes(world);
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: make_uphill_battle [--check] <data folder>\n");
        return 2;
    }
    const std::filesystem::path root(argv[argc - 1]);
    const std::string bytes = missiontool::generate(root, [](World& world) { return missionBytes(world); });
    if (bytes.empty()) {
        std::fprintf(stderr, "make_uphill_battle: the generator made no mission\n");
        return 1;
    }
    return missiontool::writeOrCheck("make_uphill_battle", root, check, {{kMission, bytes}, {kSpeech, speechText()}});
}
