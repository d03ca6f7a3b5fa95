#include "campaign/Campaign.h"

Campaign* theCampaign = nullptr;

Campaign::Campaign() = default;

Campaign::~Campaign() = default;
