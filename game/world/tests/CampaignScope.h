#pragma once
// A campaign record behind theCampaign, answering the World, for one test.

#include "campaign/Campaign.h"
#include "campaign/CampaignWorldServices.h"

namespace worldtest {

class CampaignScope {
public:
    CampaignScope() : previous_(theCampaign) {
        theCampaign = &campaign;
        CampaignWorldServices::install(true);
    }
    ~CampaignScope() {
        CampaignWorldServices::install(false);
        theCampaign = previous_;
    }
    CampaignScope(const CampaignScope&) = delete;
    CampaignScope& operator=(const CampaignScope&) = delete;

    Campaign campaign;

private:
    Campaign* previous_;
};

}  // namespace worldtest
