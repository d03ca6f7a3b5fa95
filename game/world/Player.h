#pragma once
// One controlling side of a mission: the human here, a human elsewhere in a
// network game, a computer opponent driven by a Controller entity, or a
// passive side such as the scenery. The World keeps players by value; index
// 0 is "Scenery", 1 "Human". A player names its squad members by handle
// (stale handles are tolerated and cleared by the walks that meet them),
// keeps five selection groups, its multiplayer kill bookkeeping, the
// experience its kills earn, and the "<Player>" record.

#include <array>
#include <cstdint>
#include <list>
#include <vector>

#include "engine/map/EntityHandle.h"
#include "engine/math/Vector3.h"
#include "engine/string/String.h"
#include "game/core/CharacterDelta.h"
#include "game/world/PlayerSetup.h"
#include "game/world/SquadList.h"

class BIStream;
class BOStream;
class Entity;
class Zone;
struct QuantityType;

class Player {
public:
    static constexpr std::int32_t kVersion = 8;
    static constexpr std::int32_t kGroupCount = 5;
    /// The most kill counts and positions a stored record may hold.
    static constexpr std::uint32_t kMaxListCount = 1u << 16;

    enum ControlType : std::int32_t { Uncontrolled = 0, Computer = 1, Human = 2 };

    Player() = default;
    virtual void hook() {}

    // ---- Squad membership --------------------------------------------------
    /// True only when the player is human and the member was inserted in
    /// squad-position order; other players append (a computer player's
    /// controller takes the unit) and answer false.
    bool addMember(EntityHandle h);
    void removeMember(EntityHandle h);
    void reinsertMember(std::int32_t i);
    void swapMembers(std::int32_t i, std::int32_t j);
    /// The i-th member in list order; the empty handle past the end.
    EntityHandle getMemberHandle(std::int32_t i) const;
    /// The i-th member counting actors only.
    EntityHandle getActorMemberHandle(std::int32_t i);
    void setMemberHandle(std::int32_t i, EntityHandle h);
    void replaceMemberHandle(EntityHandle old, EntityHandle h);
    /// The position of the handle; the squad size plus 1 when absent.
    std::int32_t indexOfMember(EntityHandle h) const;
    bool hasLivingMember();
    /// The average position of the living actors; the origin when there is none.
    Vector3 getSquadCentre();
    void clearSelection();
    void clearMemberLastUsers();
    void collectSightSources(std::vector<Entity*>& out);
    void explodeSquad();

    // ---- Control -----------------------------------------------------------
    /// 0 none, 1 computer (creates the controller when it has none), 2 human;
    /// values outside 0..3 change nothing.
    void setControlType(std::int32_t t);
    void setUncontrolled() { setControlType(Uncontrolled); }
    void setComputer() { setControlType(Computer); }
    void setHuman() { setControlType(Human); }
    std::int32_t getControlType() const { return controlType; }
    bool isUncontrolled() const { return controlType == Uncontrolled; }
    bool isComputer() const { return controlType == Computer; }
    bool isHuman() const { return controlType == Human; }
    /// Hurt squad members are reported to the world handler: a human player's only.
    bool notifiesMemberHurt() const { return isHuman(); }
    /// Control type 0, name "", start position 0, no pending experience; the
    /// controller entity is removed from the world.
    void clearController();

    // ---- Experience, kills, quantities ---------------------------------------
    void awardKillExperience(EntityHandle victim);
    void shareExperience();
    void countKill(std::int32_t victimPlayer);
    std::int32_t getKillCount(std::int32_t victimPlayer) const;
    /// The trigger quantity of the squad in a zone.
    std::int32_t getQuantity(const QuantityType& q, const Zone& zone);

    // ---- Mission life --------------------------------------------------------
    /// Sorts a controlled squad by charisma, hands a computer squad to its
    /// controller, gives human members sentry brains, rebuilds the groups and
    /// the character records.
    void start();
    void resetForNewRound();

    // ---- Multiplayer character records ---------------------------------------
    /// Numbers the leading actors of the squad from 0 (a saved game's keep
    /// their stored numbers) and appends a fresh record for each; the list is
    /// not emptied first.
    void buildCharacterData();
    /// In a multiplayer game, replays record i on every actor member started as i.
    void applyCharacterData(std::int32_t i);
    /// Appends the delta's change words to record i.
    void addCharacterChanges(const CharacterDelta& d, std::int32_t i);
    void clearCharacterChanges(std::int32_t i);

    // ---- Stream form -------------------------------------------------------
    /// "<Player>" versions 1 to 8. The groups are consumed, not restored (see SquadGroup::storedMask).
    bool read(BIStream& in);
    bool write(BOStream& out);

    PlayerInfoHeader info;
    std::int32_t index = 0;
    float pendingExperience = 0.0f;
    std::int32_t frequency = 0;
    SquadList squad;
    std::array<SquadGroup, kGroupCount> groups;
    std::vector<Vector3> killPositions;
    std::vector<Vector3> deathPositions;
    std::vector<std::int32_t> killCounts;
    std::int32_t score = 0;
    std::uint8_t winner = 0;
    std::int32_t wins = 0;
    /// Of wins, the games won earlier in the network session, as the game's
    /// first frame gave them. Not stored: network games are never saved,
    /// and a replay gets them from its first frame again.
    std::int32_t winsBefore = 0;
    std::uint8_t slotTaken = 0;
    String name;
    EntityHandle controller;
    Vector3 startPosition;
    EntityHandle currentEntity;
    EntityHandle speechPartner;
    /// One record per actor of the squad, collecting its character changes.
    std::vector<CharacterData> characterData;
    std::int32_t controlType = Uncontrolled;
};

/// Teams are 1 to 8; any other number (0, or a bad one from a file or a peer) is no team.
inline bool isTeamNumber(std::int32_t team) { return team >= 1 && team <= 8; }

/// The side number of the victory checks: the team, or the player index plus 9 without one.
inline std::int32_t playerSideId(std::int32_t playerIndex, std::int32_t team) {
    return isTeamNumber(team) ? team : playerIndex + 9;
}
