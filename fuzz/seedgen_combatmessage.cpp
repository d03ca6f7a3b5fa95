// Writes seed inputs for fuzz_combatmessage: a default message, one with
// criticals and entries, and cut copies.
#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "fuzz/SeedWriter.h"
#include "game/entity/combat/Messages.h"

namespace {

// Writes the message to a file in memory and copies the result by length, since a binary form may
// contain NULs.
std::string bytesOf(const CombatMessage& m) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    m.write(out);
    return std::string(file->text().c_str(), file->text().length());
}

// Sets the handles, aim point, critical and entries of one message and cuts it in two places.
bool write(const std::string& folder) {
    CombatMessage full;
    full.attacker = EntityHandle{3, 7};
    full.target = EntityHandle{4, 1};
    full.aimPoint = Vector3(2.0f, 0.0f, 5.0f);
    full.damage = 40;
    full.critical = CriticalResult{0x0102, 0x04, 0x01000003u};
    full.bodyLocation = 2;
    full.rounds = 3;
    // Three entries, so the form has a list that a cut can break.
    full.entries = {5, 6, 7};
    const std::string withEntries = bytesOf(full);
    // One cut keeps the first 60 bytes, or the whole form if it were shorter. The other drops just
    // the last two bytes, so nearly everything can be read before the input runs out.
    const std::vector<seedwriter::Seed> seeds{
        {"default.bin", bytesOf(CombatMessage())},
        {"full.bin", withEntries},
        {"cut.bin", withEntries.substr(0, 60)},
        {"cutentries.bin", withEntries.substr(0, withEntries.size() - 2)},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }
