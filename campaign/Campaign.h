#pragma once
// The campaign record: the player's progress through a campaign between
// missions. One record exists from start-up to shutdown, reached through
// theCampaign; the editor replaces it with a new one. Its contents come with
// the campaign itself.

#include <cstdint>
#include <string>
#include <vector>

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
};

/// The one campaign record; null before start-up and after shutdown.
extern Campaign* theCampaign;
