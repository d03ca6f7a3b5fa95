/*
 * Answers campaign queries through one process-wide pointer: get() tests it on each call, so
 * install() takes effect at once.
 */
#include "game/world/CampaignServices.h"

namespace {

CampaignServices& defaults() {
    static CampaignServices none;
    return none;
}

CampaignServices* installed = nullptr;

}  // namespace

CampaignServices& CampaignServices::get() { return installed != nullptr ? *installed : defaults(); }

void CampaignServices::install(CampaignServices* services) { installed = services; }
