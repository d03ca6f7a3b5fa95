// A ".cam" file from outside bytes. The first byte picks how it is read: as a
// new game or a saved game reads it (no flags: a whole or a reference file),
// as the editor and the new-game screens do (keeping the grid size, with
// progress), or as the world map reloads the grid over a campaign in play. A
// file that reads must write again and read back; a failed read must leave an
// empty campaign, or in the grid-only mode the grid in play untouched.
#include <cstddef>
#include <cstdint>

#include "campaign/Campaign.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzInput.h"

namespace {

/// The grid in play before a grid-only read: 2 x 1 with its fog.
void giveCampaignInPlay(Campaign& campaign) {
    campaign.coreMissions.resize(1);
    campaign.randomForces.resize(1);
    campaign.gridWidth = 2;
    campaign.gridHeight = 1;
    campaign.resizeGrid();
    campaign.setFog(1, 0, 2);
}

void checkWeightsFit(const Campaign& campaign) {
    for (const auto& column : campaign.grid) {
        for (const CampaignTile& tile : column) {
            if (tile.forceWeights.size() != campaign.randomForces.size() ||
                tile.specialWeights.size() != campaign.specialMissions.size() ||
                tile.landscapeWeights.size() != campaign.landscapes.size())
                __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();
    static const bool devices = (imageFormatManager().addStandardDevices(), true);
    (void)devices;
    const int mode = data[0] % 3;
    Ref<RamFile> file = makeRef<RamFile>();
    file->openReadOnly(data + 1, static_cast<std::int32_t>(size - 1));
    BIStream in(true, file.get());
    Campaign campaign;
    const bool gridOnly = mode == 2;
    if (gridOnly) giveCampaignInPlay(campaign);
    const bool keep = mode == 1;
    if (!campaign.read(in, nullptr, gridOnly, keep, keep)) {
        if (gridOnly ? campaign.getFog(1, 0) != 2 || campaign.grid.size() != 2
                     : !campaign.isEmpty() || !campaign.grid.empty())
            __builtin_trap();
        return 0;
    }
    checkWeightsFit(campaign);
    if (campaign.cellSize < 1 || campaign.cellSize > Campaign::kMaxCellSize) __builtin_trap();
    for (const bool reference : {false, true}) {
        Ref<StringFile> again = makeRef<StringFile>();
        BOStream out(true, again.get());
        if (!campaign.write(out, nullptr, reference)) __builtin_trap();
        // A reference names a campaign file only when one was read.
        if (reference && !Campaign::isStoredCampaignPath(campaignFilePath)) continue;
        const String bytes = again->text();
        Ref<RamFile> back = makeRef<RamFile>();
        back->openReadOnly(bytes.c_str(), static_cast<std::int32_t>(bytes.length()));
        BIStream reread(true, back.get());
        Campaign copy;
        if (!copy.read(reread, nullptr, false, false, false)) __builtin_trap();
    }
    return 0;
}
