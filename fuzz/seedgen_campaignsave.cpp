// Writes seed inputs for fuzz_campaignsave: the entry part of a saved game
// (after its header) with a reference campaign and a mission save, one whose
// paths climb, and a cut copy.
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "fuzz/SeedWriter.h"

namespace {

// Lays out a header, the number of entries, and then for each entry its path, its byte count and
// its bytes. An entry holding "mission" thus stores 7 before the text. The order of the list is
// the order in the file.
std::string entryPart(const std::vector<std::pair<const char*, std::string>>& entries) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    StreamHeader(String("<campaign_save>"), 1).write(out);
    out.writeUInt(static_cast<std::uint32_t>(entries.size()));
    for (const auto& [path, bytes] : entries) {
        out.writeString(String(path));
        out.writeUInt(static_cast<std::uint32_t>(bytes.size()));
        // The count goes to write() as a signed 32-bit number, so an entry has to stay below 2
        // GiB.
        out.write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
    return std::string(file->text().c_str(), file->text().length());
}

// Makes a small campaign, turns it into bytes, and wraps those bytes as the first entry of the two
// complete seeds.
bool write(const std::string& folder) {
    Campaign campaign;
    CoreMission start;
    start.name = "Start";
    start.missionFile = "/c:/$$current$$/start.sav";
    campaign.coreMissions = {start};
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    campaign.write(out, nullptr, false);
    // Copied by length, as the campaign's form may hold NUL bytes.
    const std::string cam(file->text().c_str(), file->text().length());
    // The second entry's path is the missionFile of the campaign's only core mission with a slash
    // in front, so the campaign refers to a save that is present.
    const std::string whole = entryPart({{"/c:/$$current$$/save.cam", cam}, {"/c:/$$current$$/start.sav", "mission"}});
    // In the climbing seed the second path reads d:\x\.. once the escapes are resolved. Its
    // campaign bytes are the same as in the whole seed, so only the paths and the second entry's
    // content differ.
    const std::vector<seedwriter::Seed> seeds{
        {"whole.bin", whole},
        {"climbing.bin", entryPart({{"../../save.cam", cam}, {"d:\\x\\..", "x"}})},
        {"cut.bin", whole.substr(0, whole.size() / 2)},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }
