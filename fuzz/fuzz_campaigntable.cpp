// Any text as the campaign's import table, imported into a campaign with a
// grid: every list comes in or stays, and the tiles keep one force and one
// landscape weight per force and landscape.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "campaign/Campaign.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/file/RamFile.h"
#include "fuzz/FuzzInput.h"

namespace {

// The input text is kept here and reaches the campaign through Dictionary's file opener: importAll
// asks for a path, serveTable answers with a TableFile over these bytes, and the campaign's lists
// are then checked. The buffer is refilled before each import, while the opener is installed once
// per process.
std::vector<char> tableText;

class TableFile : public RamFile {
public:
    TableFile() { openReadOnly(tableText.data(), static_cast<std::int32_t>(tableText.size())); }
};

File* serveTable(const String& path, std::int32_t mode) {
    // The path has to match the one given to importAll; other paths and modes get null.
    if (mode != Dictionary::kModeRead || !(path == "tables/campaign.txt")) return nullptr;
    return new TableFile();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The limit of 1048576 bytes also keeps the size within the 32-bit cast in TableFile.
    if (size > 1u << 20) return 0;
    static const bool setUp = [] {
        fuzzinput::silenceWarnings();
        fuzzinput::returnFromFatal({Dictionary::kReportSource, Dictionary::kUnclosedBraceReportLine});
        Dictionary::setFileOpener(&serveTable);
        return true;
    }();
    (void)setUp;
    tableText.assign(data, data + size);
    Campaign campaign;
    campaign.coreMissions.resize(2);
    campaign.coreMissions[1].locX = 40;
    campaign.gridWidth = 3;
    campaign.gridHeight = 2;
    // The sizes must be set first, so that the import meets an existing 3 by 2 grid whose tile
    // weights have to follow the imported lists.
    campaign.resizeGrid();
    campaign.importAll(String("tables/campaign.txt"));
    for (const auto& column : campaign.grid) {
        for (const CampaignTile& tile : column) {
            if (tile.forceWeights.size() != campaign.randomForces.size() ||
                tile.landscapeWeights.size() != campaign.landscapes.size())
                __builtin_trap();
        }
    }
    for (const RandomForce& force : campaign.randomForces) {
        // Levels and weights run parallel to templates, so three templates need three of each.
        if (force.levels.size() != force.templates.size() || force.weights.size() != force.templates.size())
            __builtin_trap();
    }
    for (const CoreMission& mission : campaign.coreMissions) {
        // Both ends are allowed: 5 and 250 pass, 4 and 251 trap.
        if (mission.radius < 5 || mission.radius > 250) __builtin_trap();
    }
    return 0;
}
