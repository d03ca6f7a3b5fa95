// Writes seed inputs for fuzz_cdelta: deltas of a creation and of level-ups,
// made through the recording operations, and cut copies.
#include <string>
#include <vector>

#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/SeedWriter.h"
#include "fuzz/StarterRuleTables.h"
#include "game/core/CharacterDelta.h"
#include "game/core/CharacterSheet.h"
#include "game/core/GameData.h"

namespace {

using entityfuzz::bytesOf;

// Records a creation, extends a copy of it with level-ups, and writes both. The rule tables are
// read first because the race's base stats are looked up in them further down.
bool write(const std::string& folder) {
    rulefuzz::readStarterRuleTables();
    CharacterSheet sheet;
    CharacterDelta creation;
    creation.setRace(sheet, String("Sereth"), true);
    creation.setName(sheet, String("Vell"), true);
    creation.setDisplayName(sheet, String("vell01"), true);
    creation.setAge(sheet, 33, true);
    creation.setSex(sheet, 1, true);
    creation.setColorRampB(sheet, TintEntry{ColorVector(0.5f, 0.25f, 1.0f), 0.75f, 0.5f}, true);
    Stats stats = lookupRaceBaseStats(1).start;
    // Raises a copy of the race's starting stats, so the recorded stats differ from the plain
    // starting values.
    stats[Stats::Agility] += 5;
    creation.setStats(sheet, stats, true);
    creation.toggleOptionalTrait(sheet, 17, true, true);
    creation.toggleTagSkill(sheet, 8, true, true);
    // A copy, so the level-up delta starts with all the creation's changes while creation itself
    // stays as it is for its own seed.
    CharacterDelta levels = creation;
    levels.addExperience(sheet, 70000, true);
    // Four calls of one point each, rather than one call of four.
    for (int i = 0; i < 4; ++i) levels.setSkillPoints(sheet, Skills::Sneak, 1, true);
    levels.takePerk(sheet, 42, true);
    // These two words are appended to the list directly, without going through
    // toggleOptionalTrait. The first names trait 17, which the creation toggled on, now with 0 in
    // place of 1.
    levels.changes.push_back(packChangeWord(ChangeOptionalTrait, 17, 0));
    levels.changes.push_back(packChangeWord(ChangeOptionalTrait, 3, 1));
    const std::string made = bytesOf([&](BOStream& out) { creation.write(out); });
    const std::string grown = bytesOf([&](BOStream& out) { levels.write(out); });
    const std::vector<seedwriter::Seed> seeds{
        {"creation.bin", made},
        {"levels.bin", grown},
        {"cut.bin", grown.substr(0, grown.size() / 2)},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }
