#pragma once
// The campaign record: the player's progress through a campaign between
// missions. One record exists from start-up to shutdown, reached through
// theCampaign; the editor replaces it with a new one. Its contents come with
// the campaign itself.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// One possible member of a random encounter: a template drawn by weight.
struct RandomEncounterMember {
    std::string templatePath;
    std::int32_t weight = 1;
    std::int32_t level = 1;
};

/// A named group the world map can set on the squad.
struct RandomEncounterRecord {
    std::string name;
    /// "good", "bad", "critter" or anything else.
    std::string side;
    std::int32_t minMembers = 1;
    std::int32_t maxMembers = 1;
    std::vector<RandomEncounterMember> members;
};

class Campaign {
public:
    Campaign();
    Campaign(const Campaign&) = delete;
    Campaign& operator=(const Campaign&) = delete;
    virtual ~Campaign();

    /// The tough-guy option of character creation ("option_toughGuy").
    std::uint8_t toughGuy = 0;
    /// The entities that travel with the campaign squad, each the bytes of
    /// an entity file (the World writes and reads them).
    std::vector<std::string> carriedEntities;
    void clearCarriedEntities() { carriedEntities.clear(); }
    /// The file of the mission the campaign is in ("" outside one).
    std::string currentMissionFile;

    /// The random-encounter records of the campaign.
    std::vector<RandomEncounterRecord> randomEncounters;
    /// Encounter names the world map queued for the next mission; spawning empties it.
    std::vector<std::string> pendingEncounters;
    bool hasPendingEncounters() const { return !pendingEncounters.empty(); }
    /// The index of the record with that name; -1 none.
    std::int32_t findRandomEncounter(const std::string& name) const;
    /// A member count between the record's bounds, each member's template
    /// drawn by weight; draw gives the caller's next 15-bit random value.
    void chooseEncounterMembers(const std::string& name, std::vector<std::string>& templates,
                                std::vector<std::int32_t>& levels, const std::function<std::int32_t()>& draw) const;
};

/// The one campaign record; null before start-up and after shutdown.
extern Campaign* theCampaign;
