#pragma once
// What the World asks of the campaign record, which lives in a library above
// it: the campaign installs its answers at start-up; without them the World
// plays as though no campaign existed.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/file/File.h"
#include "engine/map/EntityHandle.h"
#include "engine/object/Ref.h"
#include "engine/string/String.h"

struct TintEntry;

class Player;
class VariableSet;

/// What the triggers read of a story location.
struct CampaignLocation {
    String key;
    std::int32_t x = 0;
    std::int32_t y = 0;
    String missionFile;
    /// 0 Covered, 1 UnCovered, 2 Visited.
    std::int32_t state = 0;
};

/// A row of the recruit-pool change table: the trigger tag puts the recruit in the state.
struct CampaignRecruitRow {
    String tag;
    String recruit;
    String stateWord;
};

/// A row of the quartermaster table: the trigger tag releases count items.
struct CampaignStockRow {
    String tag;
    String item;
    std::int32_t count = 0;
};

class CampaignServices {
public:
    virtual ~CampaignServices() = default;

    /// The program holds a campaign record (running or empty).
    virtual bool hasRecord() const { return false; }
    /// A campaign is running (it has story locations).
    virtual bool isRunning() const { return false; }
    virtual bool isToughGuy() const { return false; }
    virtual String currentMissionFile() const { return String(); }
    /// The disc the current mission needs is named by this key.
    virtual String currentMissionDiscKey() const { return String(); }
    /// A mission is pending or being played, entered from the world map or a trigger.
    virtual bool isInMission() const { return false; }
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
    /// Varies a placed encounter member's gear and tints; draw is the World's generator.
    virtual void varyEncounterMember(EntityHandle /*member*/, const TintEntry& /*forceTint*/,
                                     const std::function<std::int32_t()>& /*draw*/) const {}
    /// Keeps the entity, with what it carries, for the squad's next mission.
    virtual void storeCarriedEntity(EntityHandle /*handle*/) {}
    virtual void clearCarriedEntities() {}
    /// The campaign's game clock, which a mission entered from the world map continues.
    virtual std::int64_t gameClock() const { return 0; }
    /// The entity files of the squad carried out of the last mission.
    virtual std::vector<Ref<File>> carriedEntities() const { return {}; }
    virtual void assignCampaignId(EntityHandle /*actor*/) {}
    /// The squad's leader gained experience: the campaign's total grows (saturating).
    virtual void addExperienceTotal(std::int32_t /*amount*/) {}
    virtual void restoreSquadGroups(Player& /*player*/) {}
    /// The campaign's variables, which mission triggers read and set; null without a campaign record.
    virtual VariableSet* variables() { return nullptr; }

    // What the campaign triggers change.
    /// The first story location with the key, ignoring case; false when none.
    virtual bool findLocation(const String& /*key*/, CampaignLocation& /*location*/) const { return false; }
    /// Sets the state of the first story location with the key (ignoring case).
    virtual void setLocationState(const String& /*key*/, std::int32_t /*state*/) {}
    /// Lists the key as visited unless it is there.
    virtual void addVisitedMission(const String& /*key*/) {}
    /// Appends the key to the opened missions.
    virtual void queueOpenedMission(const String& /*key*/) {}
    /// Appends the key to the completed missions and greys its location.
    virtual void completeMission(const String& /*key*/) {}
    virtual void setPartyPosition(float /*x*/, float /*y*/) {}
    /// The mission the campaign loop starts next without the world map, and how it was entered.
    virtual void setPendingMission(const String& /*missionFile*/, std::int32_t /*kind*/) {}
    virtual std::vector<CampaignRecruitRow> recruitRows() const { return {}; }
    virtual void setRecruitState(const String& /*recruit*/, const String& /*stateWord*/) {}
    virtual std::vector<CampaignStockRow> quarterMasterRows() const { return {}; }
    virtual void addQuarterMasterItems(const String& /*item*/, std::int32_t /*count*/) {}
    /// Archives the movie under the title key unless the key (ignoring case) is there already.
    virtual void archiveMovie(const String& /*titleKey*/, const String& /*movieFile*/) {}
    /// Enables or disables the random encounter with exactly that name; nothing when none has it.
    virtual void setEncounterEnabled(const String& /*name*/, bool /*enabled*/) {}
    /// The optional town is in play (a bonus mission).
    virtual void includeOptionalTown() {}
    /// Back to an empty campaign, when the campaign loop ends.
    virtual void clear() {}
    /// Ends the running mission toward the world map: the triggers are
    /// cleared, no mission is pending and the game window closes.
    virtual void exitToWorldMap() {}

    /// The installed answers, or the no-campaign defaults.
    static CampaignServices& get();
    /// Installs answers owned by the caller; null puts the defaults back.
    static void install(CampaignServices* services);
};
