// Writes the seed inputs shared by fuzz_attributes, fuzz_attribs and
// fuzz_actorstatus: each stored form whole, cut short and of older versions.
#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzStream.h"
#include "fuzz/SeedWriter.h"
#include "game/core/ActorStatus.h"
#include "game/core/attribs/Attributes.h"

namespace {

using fuzzinput::bytesOf;

bool write(const std::string& folder) {
    Attributes a;
    a.stats[Stats::Luck] = 7;
    a.traits[Traits::Sex] = 7;
    a.skills.tags[3] = 1;
    a.optionalTraits.flags[OTraits::Sereth] = 1;
    a.perks[42] = 2;
    // Rank 104 lies among the last 13 ranks, past the 98 that version 2 keeps, so that seed loses
    // it while rank 42 stays.
    a.perks[104] = 1;
    a.chems[9] = -4;
    a.temporaryEffect = 0;
    const std::string plain = bytesOf([&](BOStream& out) { writeAttributes(out, a); });
    const std::string tagged = bytesOf([&](BOStream& out) { a.writeTagged(out); });
    // The version 2 seed is made by editing the bytes: the digit at offset 10 changes, then 13
    // four-byte ranks (52 bytes) are cut at 12 + 248 + 18 + 38 + 392 = 708, where 392 is 98 ranks
    // of four bytes. Any change to the layout up to the perks shifts these offsets, and they must
    // be updated with it.
    std::string version2 = tagged;
    version2[10] = '2';
    // Version 2 holds 98 perk ranks: the last 13 go.
    version2.erase(12 + 248 + 18 + 38 + 392, 52);
    const std::string block = bytesOf([&](BOStream& out) { a.writeStream(out, false); });
    ActorStatus s;
    s.hitPoints = 17;
    s.actionPoints = 2.5f;
    s.radLevel = 6;
    s.goneUpLevel = 1;
    const std::string status = bytesOf([&](BOStream& out) { writeActorStatus(out, s); });
    const std::string statusBlock = bytesOf([&](BOStream& out) { s.writeStream(out, false); });
    // substr stops at the end of the string, so a form shorter than a fixed cut such as 300 would
    // be stored whole instead of failing.
    const std::vector<seedwriter::Seed> seeds{
        {"plain.bin", plain},
        {"plaincut.bin", plain.substr(0, 300)},
        {"tagged.bin", tagged},
        {"taggedv2.bin", version2},
        {"taggedcut.bin", tagged.substr(0, 200)},
        {"block.esh", block},
        {"blockcut.esh", block.substr(0, block.size() - 40)},
        {"status.bin", status},
        {"statuscut.bin", status.substr(0, 20)},
        {"statusblock.esh", statusBlock},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }
