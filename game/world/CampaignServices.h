#pragma once
// What the World asks of the campaign record, which lives in a library above
// it: the campaign installs its answers at start-up; without them the World
// plays as though no campaign existed.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/string/String.h"
#include "game/world/EntityHandle.h"

class Player;
class VariableSet;

class CampaignServices {
public:
    virtual ~CampaignServices() = default;

    /// A campaign is running (it has story locations).
    virtual bool isRunning() const { return false; }
    virtual bool isToughGuy() const { return false; }
    virtual String currentMissionFile() const { return String(); }
    /// The world map entered the mission just started.
    virtual bool missionEntered() const { return false; }
    /// The mission being entered is a saved state of the campaign.
    virtual bool isRevisit() const { return false; }
    virtual bool isEncounterMission() const { return false; }
    /// The forces queued for the encounter about to be spawned, in order.
    virtual std::vector<String> encounterForces() const { return {}; }
    virtual void clearEncounterForces() {}
    /// The side word of the force ("good", "bad", "critter"); false when no force has the name.
    virtual bool forceAlignment(const String& /*name*/, String& /*alignment*/) const { return false; }
    virtual void pickEncounterMembers(const String& /*name*/, std::vector<String>& /*templates*/,
                                      std::vector<std::int32_t>& /*levels*/,
                                      const std::function<std::int32_t()>& /*draw*/) const {}
    /// Keeps the entity, with what it carries, for the squad's next mission.
    virtual void storeCarriedEntity(EntityHandle /*handle*/) {}
    virtual void clearCarriedEntities() {}
    virtual void assignCampaignId(EntityHandle /*actor*/) {}
    /// The squad's leader gained experience: the campaign's total grows (saturating).
    virtual void addExperienceTotal(std::int32_t /*amount*/) {}
    virtual void restoreSquadGroups(Player& /*player*/) {}
    /// The campaign's variables, which mission triggers read and set; null without a campaign record.
    virtual VariableSet* variables() { return nullptr; }

    /// The installed answers, or the no-campaign defaults.
    static CampaignServices& get();
    /// Installs answers owned by the caller; null puts the defaults back.
    static void install(CampaignServices* services);
};
