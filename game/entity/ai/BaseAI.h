#pragma once
// The brain of one computer-controlled character. The brain and its character
// name each other through their attached handles; the brain looks at its
// character, its controller and its desires every think and gives orders
// through the character's operations. It is saved and loaded with the
// character in three forms: keyed fields, the binary form and, in saved games
// only, the tagged record of desires.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/math/Vector3.h"
#include "game/entity/Entity.h"

class BOStream;
class BIStream;

class BaseAI;
struct HitChance;

/// One line of the brain's demeanour table: a desire between its base and 1,
/// and the brain's two operations that carry the demeanour out.
struct Demeanour {
    /// A begin or act operation of the brain: factor in, 0 for nothing (more) to do.
    using Operation = float (BaseAI::*)(float);

    String name;
    float baseDesire = 0.0f;
    float natureWeight = 0.0f;
    float desire = 0.0f;
    Operation begin = nullptr;
    Operation act = nullptr;

    /// Moves the desire towards 1 by the stimulus times the nature's weight; the new desire.
    float raise(float stimulus);
    /// Eases the desire towards its base by the amount (scaled by the
    /// controller's move-type priority), then keeps factor of what is left.
    void relax(float amount, EntityHandle controller, float factor);
};

class BaseAI : public Entity {
public:
    class ClassTypeBaseAI : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    /// Record tag of the saved-game desires.
    static constexpr const char* kTaggedTag = "<baseAI>";
    /// Stored desire counts above this are refused before anything is read.
    static constexpr std::uint32_t kMaxStoredDesires = 4096;
    /// Stored visibility lists above this are refused before anything is read.
    static constexpr std::uint32_t kMaxVisList = 65536;
    /// The thinks with unchanged action points after which the turn ends.
    static constexpr std::int32_t kStallThinks = 10;
    /// Own turns held in the fight with no foe in sight after which the brain stands down.
    static constexpr std::int32_t kTurnsToStandDown = 3;

    static ClassTypeBaseAI& classType();
    static BaseAI* createUnregistered();
    /// A BaseAI registered in the World's entity table; null on failure.
    static BaseAI* createRegistered();

    ClassType& getClassType() override { return classType(); }
    bool isBaseAI() override { return true; }
    void initDefaults() override;
    void start() override;
    void remove() override;
    void onExpired() override {}
    void think() override;
    void onTimer() override;
    void describeFields(EntityStream& stream) override;
    void writeTagged(BOStream& out) override;
    void readTagged(BIStream& in) override;
    void serialise(EntityBinaryStream& pair) override;

    // Turns and combat
    /// True when the target or the character is not alive: the turn order may pass it by.
    bool isReadyForTurn() override;
    /// The brain wants a combat turn: see the think schedule.
    bool isTurnFinished() override;
    /// The target while in combat, else no entity.
    EntityHandle getLookTarget() override;
    /// In combat while the top desire is above 0.5.
    bool isInCombat() override { return highestDesire > 0.5f; }
    bool isSleeping() override { return sleeping; }
    void setSleeping(bool value) override { sleeping = value; }
    String getTaunts() override { return taunts; }
    /// Overwatch is the character's; the brain answers for it.
    bool isOnOverwatch() override;
    /// The character's sneak was revealed: in combat it stops where it is.
    void onRevealed() override;
    void onGameEvent(GameEvent& event) override;
    /// The controller's binding (it calls this when it adds or drops a unit).
    void setCurrentTarget(EntityHandle handle) override { controller = handle; }
    EntityHandle getCurrentTarget() override { return controller; }
    /// The controller that commands the brain; 0:0 without one.
    EntityHandle getController() { return controller; }
    /// Ends the character's turn in turn-based play; false when no turn was ended.
    bool finishTurn();
    /// Lost every foe: the desires go back to their base and the target is
    /// dropped, so the brain returns to its rounds and holds nobody in turns.
    void standDown();
    /// The brain stood down and has seen no foe (nor been hurt) since.
    bool hasStoodDown() const { return turnsWithoutFoe >= kTurnsToStandDown; }
    /// (demeanour name, desire) for each demeanour in table order, the list emptied first.
    void listDesires(std::vector<std::pair<String, float>>& out);
    String getNature() { return nature; }
    void setWanderTime(float time) { wanderTime = time; }
    void stampWanderTime();

    // Demeanour
    void setDemeanour(const String& name) { currentDemeanour = name; }
    String getDemeanour() override { return currentDemeanour; }
    /// Builds the table from the AI table's demeanours for the nature; true
    /// when all ten were built.
    bool buildDemeanourTable();

    // ---- Demeanours, the attack and AI movement (Demeanours.cpp, AttackDemeanour.cpp, AIMovement.cpp)
    /// Relaxes every desire for the seconds passed since the last decision.
    void relaxDesires(float elapsed);
    /// Ranks the demeanours, begins a new top one and acts on the top one.
    void chooseDemeanour();
    /// Raises the first demeanour of the name with stimulus 1; nothing when none has it.
    void raiseDemeanour(const String& name);
    /// The demeanour of the name; null when the table has none.
    Demeanour* findDemeanour(const String& name);
    float beginAttack(float x);
    float actAttack(float x);
    float beginFlee(float x);
    float actFlee(float x);
    float beginCover(float x);
    float actCover(float x);
    float beginWander(float x);
    float actWander(float x);
    float beginAssistHeal(float x);
    float actAssistHeal(float x);
    float beginEatCorpse(float x);
    float actEatCorpse(float x);
    /// Laying and disarming traps: the character stops and the demeanour gives way.
    float beginIdle(float x);
    float actIdle(float x);
    float beginTriggerAlarm(float x);
    float actTriggerAlarm(float x);
    float beginInvestigate(float x);
    float actInvestigate(float x);
    /// The hit estimate of the active hand against the current target.
    virtual HitChance estimateShot();
    /// The answer to a shot or to incoming fire: 0 when the brain must flee.
    float reactToFire(const HitChance& shot);
    /// Approaches the target, takes a firing position or heals; the target rating.
    float moveForAttack(std::int32_t attackClass);
    /// The unit direction of the next move for the attack class; v comes in
    /// as the unit vector to the target times the gap.
    void findFiringDirection(std::int32_t attackClass, Vector3& v);
    /// The named entity has cover from the other party (the actor, or the
    /// target when the handle names the actor).
    bool isInCover(EntityHandle handle);
    /// A position behind cover within the box (world units); (0, 0, 0) none.
    Vector3 findCover(const Vector3& low, const Vector3& high, std::int32_t attackClass);
    /// One random step to the side or back.
    void sidestep();
    bool wantsToFlee();
    /// One posture step down to shoot from; true when ordered.
    bool lowerPostureToShoot();
    /// The nearest alarm within 50 units the character may raise; none without one.
    EntityHandle findUsableAlarm();
    /// Saved games: the decision state a continued game needs (BaseAIState.cpp).
    void writeDecisionState(BOStream& out);
    /// False (the stream failed) when the record is damaged; nothing is changed then.
    bool readDecisionState(BIStream& in);
    /// Stored move records above this are refused before anything is read.
    static constexpr std::uint32_t kMaxStoredMoves = 64;

    // Acting through the character
    /// Orders the character to move unless the same order was just given; true when the order is new.
    bool orderMove(const Vector3& destination, bool run, float p1, float p2);

    // Sensing and target choice
    /// Lists the hostiles the character hears and sees, reports them and the
    /// corpses around it to the controller and chooses the target.
    void scanSurroundings();
    /// 1 at the character, 0 at 30 units, negative beyond.
    float proximity(EntityHandle entity);
    /// 0: not a target.
    float rateTarget(EntityHandle entity);
    /// Takes the entity as the target when it rates strictly higher; always true.
    bool considerTarget(EntityHandle entity);
    bool chooseTarget();
    /// The body location of an aimed shot; "" for none.
    String chooseAimedLocation(std::int32_t chance);
    /// Out of turn: a character on overwatch shoots at a visible target.
    void reactOnOverwatch();

    // Weapon choice
    /// A weapon's chance against the current target; unusable when the character cannot fire it.
    struct WeaponRating {
        HitChance hit;
        bool unusable = true;
    };
    /// Readies the best hand weapon and its mode for the current target; the active hand's item.
    EntityHandle prepareWeapon();
    WeaponRating evaluateWeapon(EntityHandle weapon, const Vector3& aim, const EntityHandleList& items);
    /// The best weapon carried or lying close by (picked up when it lies); none when nothing is usable.
    EntityHandle findBestWeapon(const EntityHandleList& items);
    /// The first door within 3 units.
    EntityHandle findDoorNearby();
    /// Turns to the waypoint's facing and carries out its action.
    void performWaypointAction(bool faceFirst);
    /// The nearest of the character's own squad within 5 units of the point, never the character.
    EntityHandle findSquadmateNear(const Vector3& point);
    /// A scurrying robot on soft ground burrows in.
    bool tryBurrow();
    /// One posture step up before a move of distance d (0: none) when standing helps; true when ordered.
    bool standUpIfNeeded(float distance);
    /// A sneaking character runs only with the sneak-running perk.
    bool canRun();
    /// A brain that may sneak has its character use the sneak skill; true when it is hidden afterwards.
    bool trySneak();
    bool onPathBlocked(MapObjectCore* object) override;
    void onObjectContact(MapObjectCore*) override {}
    /// Steps aside from a vehicle coming at the character.
    void onVehicleApproach(EntityHandle vehicle) override;

    std::vector<Demeanour> demeanours;
    /// Indices into demeanours, highest desire first at every decision.
    std::vector<std::size_t> rankedDemeanours;
    String currentDemeanour;
    String nature{"Default"};
    std::int32_t tacticIndex = 0;
    String tactic{"Hold"};
    std::int32_t natureIndex = -1;
    bool useCover = true;
    bool useSneak = false;
    /// The character is told to hold still: it perceives but decides nothing.
    bool sleeping = false;
    String itemTag;
    String taunts{"Racial"};
    EntityHandle currentTarget;
    EntityHandle secondaryTarget;
    EntityHandle controller;
    float nextPerceptionTime = 0.0f;
    float thinkRate = 1.5f;
    float wanderTime = -1.0f;
    std::int32_t pathAttempts = 0;
    float highestDesire = 0.5f;
    float targetRating = 0.0f;
    float lastActionPoints = 0.0f;
    bool hasActed = true;
    Vector3 demeanourGoal;
    bool mayRelocate = true;
    bool needsNewPosition = true;
    bool investigating = false;
    std::int32_t stillCount = 0;
    std::int32_t repeatedMoves = 0;
    EntityHandle blockObject;
    float lastWeaponCheck = 0.0f;
    bool suppressed = false;
    bool attemptSuppressed = false;
    std::int32_t lastAmmo = -1;
    struct MoveRecord {
        Vector3 from;
        Vector3 to;
        float firstMove = 0.0f;
    };
    std::vector<MoveRecord> recentMoves;
    EntityHandleList visList;
    float lastThink = 0.0f;
    /// Own turns ended in the fight with no foe in sight since one was last
    /// seen (or the character hurt); at kTurnsToStandDown the brain stands down.
    std::int32_t turnsWithoutFoe = 0;
    /// The World's tick of the character's last hurt; -1 never. Not stored.
    std::int32_t lastHurtTick = -1;
    /// The table was built once (a failure is reported once). Not stored: it changes no result.
    bool demeanourTableTried = false;

private:
    /// A fresh perception time after a read or edit, so the brain perceives at
    /// once; never after a write, nor in a saved game (which stores the time).
    void rollPerceptionTime(bool reading);
    /// Reads count desires after the count; false (and the error printed) when
    /// the table is smaller.
    bool readDesires(BIStream& in);
};
