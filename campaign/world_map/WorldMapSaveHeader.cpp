// The save header on the world map: the map's picture, the campaign's
// portraits and leader, and its clock.

#include "campaign/Campaign.h"
#include "campaign/world_map/WWorldWindow.h"
#include "common/Language.h"
#include "engine/image/Image32.h"
#include "game/core/GameTime.h"
#include "game/save_header/SaveHeader.h"

// Fills the save header from the world map: the thumbnail drawn from the view, then the campaign's
// portraits, leader and clock as calendar text; without a campaign the picture is all that is set.
void SaveHeader::buildFromCampaign(WWorldWindow& view) {
    if (const Ref<Image32> picture = renderWorldMapThumbnail(view)) setThumbnails(*picture);
    if (theCampaign == nullptr) return;
    const Campaign& campaign = *theCampaign;
    // Bounded by both lists: slots past the campaign's portraits keep what they held.
    for (std::size_t slot = 0; slot < kPortraits && slot < campaign.portraitPaths.size(); ++slot) {
        setPortrait(slot, campaign.portraitPaths[slot]);
        portraitValues[slot] = campaign.portraitValues[slot];
    }
    description = String();
    leaderName = campaign.leaderName;
    location = Language::interfaceTexts.Find(String("saveLoad_nonCoreLocation"));
    GameTime time;
    time.fromMilliseconds(campaign.gameClock, true);
    time.toCalendar();
    dateText = time.formatDate();
}
