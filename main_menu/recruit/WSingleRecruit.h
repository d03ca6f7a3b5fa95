#pragma once
// The recruit screen of a single-player campaign mission, in-game window 8:
// the campaign's recruit pool comes into the World as candidates, the player
// hires them into the viewing player's squad or dismisses members back into
// the pool, and on closing the new members stand beside the recruiter while
// the candidates not taken leave the World.

#include <cstdint>

#include "engine/map/EntityHandle.h"
#include "game/gui/screens/WRecruit.h"
#include "game/world/PlayerSetup.h"

class Client;
class Entity;
class File;
class Player;

class WSingleRecruit : public WRecruit {
public:
    static constexpr const char* kBackground = "gui/back/recruitSingle";

    /// Opened by the in-game main window for the recruiter whose position
    /// places the new members.
    WSingleRecruit(WWindow* parent, Client& client, EntityHandle recruiter);
    ~WSingleRecruit() override;

    std::int32_t memberCount() override;
    EntityHandle memberAt(std::int32_t slot) override;
    std::int32_t slotCount() override;
    void hire(std::int32_t slot) override;
    void dismiss(std::int32_t slot) override;
    void finish() override;
    bool isLeaderFixed() override { return true; }
    void onClose() override;

    /// The squad this screen edits: the game view's viewing player; null without one.
    static Player* viewingPlayer();

    /// The squad members selected when the screen opened.
    EntityHandleList savedSelection;
    EntityHandle recruiter;

private:
    /// Brings the pool's recruits into the World as candidates.
    void bringInPool();
    /// The pool entry as a candidate; the null handle when it is not offered.
    EntityHandle offerRecruit(File& data, EntityHandle leader, std::int32_t leaderExperience);
    /// Takes a dismissed member out of its vehicle seat.
    static void leaveVehicle(Entity& member);
    /// A member leaving the squad leaves the map and its seat.
    static void leavePlay(Entity& member);
    void placeNewMembers();
};
