#include "campaign/CampaignWorldServices.h"

#include "campaign/Campaign.h"
#include "engine/math/Saturate.h"

bool CampaignWorldServices::isRunning() const { return theCampaign != nullptr && !theCampaign->isEmpty(); }

bool CampaignWorldServices::isToughGuy() const { return ::isToughGuy(); }

String CampaignWorldServices::currentMissionFile() const {
    return theCampaign != nullptr ? theCampaign->currentMissionFile : String();
}

bool CampaignWorldServices::missionEntered() const { return theCampaign != nullptr && theCampaign->carryClock; }

bool CampaignWorldServices::isRevisit() const { return theCampaign != nullptr && theCampaign->isRevisit(); }

bool CampaignWorldServices::isEncounterMission() const {
    return theCampaign != nullptr && theCampaign->isEncounterMission();
}

std::vector<String> CampaignWorldServices::encounterForces() const {
    return theCampaign != nullptr ? theCampaign->encounterForces : std::vector<String>();
}

void CampaignWorldServices::clearEncounterForces() {
    if (theCampaign != nullptr) theCampaign->encounterForces.clear();
}

bool CampaignWorldServices::forceAlignment(const String& name, String& alignment) const {
    if (theCampaign == nullptr) return false;
    const std::int32_t index = theCampaign->findRandomEncounter(name);
    if (index < 0) return false;
    alignment = theCampaign->randomForces[static_cast<std::size_t>(index)].alignment;
    return true;
}

void CampaignWorldServices::pickEncounterMembers(const String& name, std::vector<String>& templates,
                                                 std::vector<std::int32_t>& levels,
                                                 const std::function<std::int32_t()>& draw) const {
    if (theCampaign != nullptr) theCampaign->pickEncounterMembers(name, templates, levels, draw);
}

void CampaignWorldServices::storeCarriedEntity(EntityHandle handle) {
    if (theCampaign != nullptr) theCampaign->storeCarriedEntity(handle);
}

void CampaignWorldServices::clearCarriedEntities() {
    if (theCampaign != nullptr) theCampaign->clearCarriedEntities();
}

void CampaignWorldServices::assignCampaignId(EntityHandle actor) {
    if (theCampaign != nullptr) theCampaign->assignCampaignId(actor);
}

void CampaignWorldServices::addExperienceTotal(std::int32_t amount) {
    if (theCampaign == nullptr) return;
    theCampaign->experienceTotal = saturateToInt32(static_cast<std::int64_t>(theCampaign->experienceTotal) + amount);
}

void CampaignWorldServices::restoreSquadGroups(Player& player) {
    if (theCampaign != nullptr) theCampaign->restoreSquadGroups(player);
}

VariableSet* CampaignWorldServices::variables() { return theCampaign != nullptr ? &theCampaign->variables : nullptr; }

void CampaignWorldServices::install(bool on) {
    static CampaignWorldServices services;
    CampaignServices::install(on ? &services : nullptr);
}
