#pragma once
// A character of the game: a squad member, a computer-controlled person, a
// creature, a robot or a turret. It carries one character record into the
// World and owns further entities by handle: its brain, its inventory, its
// equipped and natural weapons, its sneak marker, effects and glow light.
// Every field is declared here; the behaviour behind most of them comes with
// the other actor sources. The fields a tick reads are declared together.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/file/File.h"
#include "engine/math/Integer3.h"
#include "engine/math/Vector3.h"
#include "engine/object/Ref.h"
#include "game/core/ActorStatus.h"
#include "game/core/CharacterDelta.h"
#include "game/core/CharacterSheet.h"
#include "game/core/Tables.h"
#include "game/entity/Entity.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/actor/PathPlanner.h"
#include "game/entity/actor/QueuedCommand.h"
#include "game/entity/combat/Messages.h"
#include "game/net/NetCommand.h"

class World;

// Line-aligned, so the per-tick fields below fall on the same few cache
// lines in every actor.
class alignas(64) Actor : public Entity {
public:
    class ClassTypeActor : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    /// The equipment slots: first hand, second hand, armour.
    static constexpr std::int32_t kSlotCount = 3;
    static constexpr std::int32_t kPerkEffectCount = 4;
    /// The tagged block's tag and the version written.
    static constexpr const char* kTag = "<actor>";
    static constexpr std::int32_t kTaggedVersion = 4;
    /// The class version of the binary block.
    static constexpr std::int32_t kBinaryVersion = 1;
    /// Stored lists longer than these are damage.
    static constexpr std::uint32_t kMaxKillPositions = 65536;
    static constexpr std::uint32_t kMaxKillCounts = 4096;
    static constexpr std::uint32_t kMaxEffectLinks = 4096;

    // ---- State read on every tick ----------------------------------------------
    // Declared first, so it lies next to the entity's own per-tick fields: an
    // ordinary actor's tick then touches a few cache lines instead of a line
    // for each field. isAlive's status, flags and posture lead. The rest of
    // the fields are further down.
    ActorStatus status;
    std::uint8_t makeDead = 0;
    std::uint8_t stunned = 0;
    std::uint8_t running = 1;
    std::uint8_t unconscious = 0;
    std::uint8_t stateSoundPending = 0;
    std::uint8_t deactivated = 0;
    /// 0 or 1.
    std::uint8_t activeHand = 0;

private:
    // isBrainJar's answer for the sprite path it last read. The copy shares
    // the path's characters, so any change of the path gives it new ones.
    bool brainJar_ = false;

public:
    String posture;

private:
    String brainJarPath_;

public:
    String currentAction;
    std::unique_ptr<PathPlanner> pathPlanner;
    std::int64_t nextGlowTime = 0;
    std::int64_t respawnTime = -1;
    std::int64_t lastRunTime = -10;
    float actionHoldUntil = 0.0f;
    float nextActionTime = 0.0f;
    std::int32_t ricochetSounds = 0;
    std::int32_t ricochetDelay = 0;
    /// -1 keeps the actor down until it is woken.
    float unconsciousTime = 0.0f;
    std::int32_t blockedTicks = 0;
    float pendingSkillCost = 0.0f;
    /// Target of a pending skill use or pick-up.
    EntityHandle pendingPickUpTarget;
    HeldField<std::array<EntityHandle, kSlotCount>> equipment;

    static ClassTypeActor& classType();
    static Actor* createUnregistered();
    /// An Actor registered in the World's entity table, its defaults set and
    /// its brain and inventory made; null on failure.
    static Actor* createRegistered();

    /// Set around the start of an actor just made from an entity file or
    /// stream (a character file, a template): it starts at full hit points.
    static std::uint8_t& characterLoading();

    Actor();
    ~Actor() override;

    // ---- Lifecycle
    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    /// Outside multiplayer the campaign first gives the actor its campaign id.
    void start() override;
    /// A brain attached both ways, an inventory, and the first think 1-2 s on.
    void createChildren() override;
    /// The inventory's contents go, and the template items of the slots.
    void releaseChildren() override;
    void refreshDerivedState() override;
    void remove() override;
    /// Appends each owned entity that is live, once.
    void collectAttached(EntityHandleList& list) override;
    /// Takes ownership of the stored copy the actor respawns from.
    void setRespawnCopy(Ref<File> copy);
    /// Squad members of multiplayer games would keep a copy; nothing asks for one.
    void storeRespawnCopy() {}
    /// A dead actor past its respawn time comes back from its stored copy as a
    /// new actor of its player, with a sentry brain; the old one leaves.
    void respawn();
    /// Turn end, animation step, path, sounds, queued actions and respawn,
    /// when the next engine think time has come.
    void think() override;

    // ---- Stored forms
    void describeFields(EntityStream& stream) override;
    void writeTagged(BOStream& out) override;
    /// Reads the tagged block; another tag is skipped, a damaged block fails the stream.
    void readTagged(BIStream& in) override;
    /// The binary block; a wrong class version leaves the actor unchanged and fails the stream.
    void serialise(EntityBinaryStream& pair) override;

    // ---- Queries of the record
    bool isActor() override { return true; }
    bool hasBrain() override;
    bool isAlive() override;
    bool isDead() override { return !isAlive(); }
    std::int32_t getHitPoints() override { return status.hitPoints; }
    ActorStatus& getStatus() override { return status; }
    void setStatus(const ActorStatus& value) override { status = value; }
    std::int32_t getLevel() override { return level; }
    std::int32_t getStartIndex() override { return rosterIndex; }
    void setStartIndex(std::int32_t index) override { rosterIndex = index; }
    std::int32_t getSquadPosition() override { return squadPosition; }
    bool isRemovedOnExit() override { return removeOnExit != 0; }
    void setSquadPosition(std::int32_t position) override { squadPosition = position; }
    EntityHandle getInventoryHandle() override { return inventory; }
    /// Swaps the inventory entity (the quartermaster's stock); the old one stays in the World.
    void setInventoryHandle(EntityHandle handle) override { inventory = handle; }
    EntityHandle getBarterInventoryHandle() override { return barterInventory; }
    /// The previous barter inventory leaves the World with what it holds.
    void setBarterInventoryHandle(EntityHandle handle) override;
    bool areScriptEventsEnabled() override { return enableScriptEvents != 0; }
    /// The brain tells the actor to hold still.
    bool isHoldingStill();

    CharacterData* getCharacterData() override { return &characterDelta; }
    void setCharacterData(const CharacterData& data) override { characterDelta = data; }
    /// Rebuilds the character sheet from the delta (validated when option is
    /// not 0) and keeps the delta as the actor's record; false (the record
    /// as it was) when the replay refuses it.
    bool applyCharacterDelta(const CharacterDelta& delta, std::int32_t option) override;

    /// The character sheet's records.
    const Attributes& getAttributes() override { return sheet.current; }
    const Attributes& getBaseAttributes() override { return sheet.base; }
    const Attributes& getModifiers() override { return sheet.modifiers; }
    const Attributes& getEffectiveBaseAttributes() override { return sheet.effective; }
    std::int32_t getLevelFromExperience() override {
        return levelForExperience(sheet.current.traits[Traits::Experience]);
    }
    /// The race name the character was built with.
    String getRaceType() override { return itemType; }
    /// "normal", "large" or "small" by the race's appearance.
    String getSizeClass() override;

    // ---- Character record operations
    float getActionPoints() override { return status.actionPoints; }
    /// 0 for a maximum of 0 or less.
    float getActionPointFraction() override;
    /// The usable maximum: the current maximum less the driver's cost while driving.
    float usableActionPoints();
    /// Kept between 0 and the usable maximum; trait 25 may lose them all.
    void addActionPoints(float amount) override;
    /// Regains points with the elapsed time outside turn-based play; a
    /// pending skill is paid off first.
    void applyPeriodicRecovery(float time) override;
    /// The points at a turn: the maximum when full, else none.
    void refillActionPoints(bool full) override;
    /// Pays the named action's cost; false spends nothing.
    bool payActionCost(const String& name, EntityHandle target);
    /// Outside turn-based play always; else only on the actor's own turn.
    bool canActInTurn() override;
    bool isUnconscious() override { return unconscious != 0; }
    bool isFullyBandaged() override { return status.bandageLevel > 2; }
    bool isOrganic() override;
    bool isMale() override { return sheet.current.traits[Traits::Sex] == 0; }
    bool isFemale() override { return sheet.current.traits[Traits::Sex] == 1; }
    bool isGlowing() override;
    bool rollStat(const String& stat, std::int32_t minimum) override;
    void addReputation(std::int32_t amount) override { reputation += amount; }
    std::int32_t getReputation() override;
    std::int32_t getMissionsCompleted() override { return missionsCompleted; }

    /// Only in single player: player 1's first living actor.
    bool isMainCharacter() override;
    /// The rank title; the main character's comes from its reputation,
    /// charisma and missions and is stored as its rank.
    String getRankName() override;
    /// The index of the rank title.
    std::int32_t getRank() override;
    String getReputationTitle() override;
    /// The other's rank index less this actor's; 0 when either title is unknown.
    std::int32_t compareRankWith(EntityHandle other);
    /// Dead, its items dropped, the corpse not yet made.
    bool isCorpsePending() { return !isAlive() && corpseSettled != 0; }
    const Derived& getCurrentDerived() { return sheet.current.derived; }
    /// The old container goes; the new one is kept.
    void setCorpseItem(EntityHandle item);
    /// Another mission done: the main character always counts it, others one time in four.
    void onMissionComplete(std::int32_t) override;
    /// Adds a set of modifiers, times the factor, and reports the stat changes.
    void addModifiers(const Attributes& set, float factor) override;
    void removeModifiers(const Attributes& set, float factor) override;
    void addBlindness();
    void removeBlindness();
    void addConcussion();
    void removeConcussion();
    /// Adds a normally drawn amount within the bounds to a status value; answers it.
    std::int32_t addStatusRandom(std::int32_t minimum, std::int32_t maximum, const String& name);
    /// Writes the five situational states into the base record when they change.
    void updateSituationalStates();
    /// The base record replaced whole.
    void setAttributes(const Attributes& attributes) override;
    /// The pilot skill less the injuries' toll; 0 when down.
    std::int32_t getDrivingSkill();
    /// What the brains ask: how badly the actor needs healing or a cure.
    float getInjuryFraction() override;
    float getPoisonSeverity() override;
    float getRadiationSeverity() override;
    /// The best item of each kind is used on the actor itself; answers its value.
    float rateHealingItems() override;
    /// The best boost (rateStatBoost).
    float ratePoisonCureItems() override;
    /// The best antidote (ratePoisonCure).
    float rateAddictionCureItems() override;
    float rateRadiationCureItems() override;
    /// 1 when an item of the inventory (not the hands) answers a boost value.
    float ratePoisonCureInPack() override;
    /// Asks the inventory, then both hands; the first of equal best values is used.
    float useBestItem(float (Entity::*rate)(EntityHandle));
    // Healing the brains ask for (ActorBrainServices.cpp)
    float getBestHealing() override;
    float useBestHealing() override;
    /// Uses the best healing item while the actor is hurt.
    float tendWounds() override;

    /// Appends the delta's accepted words to the actor's record (bit 0 of
    /// option: refuse experience and pass the words to the player's record;
    /// bit 1: validate). An actor without recorded words does not start
    /// recording.
    bool checkCharacterDelta(const CharacterDelta& delta, std::int32_t option) override;
    /// Off the map but kept in the World's table.
    void deactivate() override;
    /// Back on the map.
    void activate() override;
    bool isActivated() override { return deactivated == 0; }
    /// On the map or only taken off it; the World's clean-up keeps it.
    bool isOnMap() override;
    bool isGeneral() override { return generalRole != 0; }
    bool isRecruitMaster() override { return recruitMasterRole != 0; }
    bool isQuarterMaster() override { return quarterMasterRole != 0; }
    bool canGamble() override;
    bool canBarter() override;
    bool bartersInScrip() override { return barterInScrip != 0 || quarterMasterRole != 0; }
    bool isUsable() override { return isTippable != 0; }
    bool canBeUsedBy(EntityHandle, EntityHandle) override { return isTippable != 0; }
    std::int32_t getCount() override { return 1; }
    /// The sprite name holds "IronMarshal".
    bool isIronMarshal();
    bool isPopupTurret() override;
    bool isActive() override { return turretArmed != 0; }
    /// An armed turret may be disarmed, or the reverse, on the actor's own turn.
    void setActive(bool on) override;
    void setTurretArmed(bool armed);
    /// What a user does to the actor: a switch (its handle in the option)
    /// arms or disarms a turret, a tippable actor is knocked over; else done.
    ActionResult getDefaultAction(EntityHandle user, std::int32_t option) override;

    /// Body sizes in map cells (width, height, depth) of each posture.
    Integer3 getStandSize();
    Integer3 getCrouchSize();
    Integer3 getProneSize();
    /// Whether the body fits at the position (world units); with needFloor
    /// not 0 there must also be something right under it.
    bool canStandAt(const Vector3& position, std::int32_t needFloor) override;
    bool canCrouchAt(const Vector3& position, std::int32_t needFloor) override;
    bool canLieAt(const Vector3& position, std::int32_t needFloor) override;
    bool bodyFitsAt(const Vector3& position, const Integer3& size, bool needFloor);

    // ---- Postures
    bool isStanding() override { return posture == actornames::kStand; }
    bool isCrouching() override { return posture == actornames::kCrouch; }
    bool isProne() override { return posture == actornames::kProne; }
    String getPosture() override { return posture; }
    std::int32_t getSelectedStance() override { return selectedStance; }
    /// Where the last hit came from (flat), for those who find the body.
    Vector3 getAttackDirection() override { return attackDirection; }
    /// Pays for a posture change and starts it: code 0 done or nothing to
    /// do, 8 not paid (the selected stance then follows the posture in
    /// turn-based play).
    ActionResult doPostureCommand(const String& name);
    /// Starts the change towards a posture, one step at a time.
    void setPosture(const String& name);
    /// One step down or up when the body fits; setStance sets both stance codes.
    void lowerPosture(bool setStance) override;
    void raisePosture(bool setStance) override;
    /// One step between neighbouring postures: the new one must fit here; its modifier set replaces the old one's.
    void stepPostureTo(const String& to, bool setStance);
    /// Switches at once, with the modifiers but without resizing the box.
    void forcePosture(const String& name);
    /// The lying box, or that of the posture.
    void applyPostureBox(bool lying);
    /// Starts burrowing in or out.
    void setBurrowed(bool in) override;
    bool isBurrowed() override { return currentAction == actornames::kBurrowed; }
    /// A live sneak marker, or burrowed.
    bool isSneaking() override;
    /// The race's physical type is "Humanoid" or "Dog".
    bool isHumanoidOrDog();
    /// Centres a box of the size (map units) on the position.
    void applySize(const Integer3& size);

    // Sneaking
    /// Links a new sneak marker, or removes the linked one.
    void setSneaking(bool on);
    /// The sneak link names a live marker.
    bool sneakLinkLive();
    /// Whether performing the command gives the sneaking actor away: code 0
    /// silent (key empty) or unnoticed ("sneak"); bit 0 with "failedSneak"
    /// (noticed) or "cannotSneak".
    ActionResult checkSneakAction(const NetCommand& command);
    /// The active hand's item type; an empty hand fights unarmed.
    String activeHandItemType();
    /// The entity's brain when it has a live one.
    static Entity* liveAttachedBrain(Entity* entity);

    // Movement
    using Entity::moveTo;
    /// Plans a move to the destination (world units) and starts it; radius
    /// is the arrival radius, budgetFactor scales the search's node limit.
    void moveTo(const Vector3& destination, bool run, float radius, float budgetFactor, std::int32_t unused);
    /// moveTo's plan; with roundActors the plan keeps off other actors however far the goal lies.
    void planMove(const Vector3& destination, bool run, float radius, float budgetFactor, bool roundActors);
    /// The whole action points a move would cost; -1 when it cannot be made.
    std::int32_t getMoveCost(const Vector3& destination);
    /// The move is still being planned.
    bool hasPath() override;
    /// One step along the plan; run by the think once the plan is ready.
    void stepAlongPath() override;
    void stopMoving(bool full) override;
    /// Where the current move ends; the position without one.
    Vector3 getMoveDestination();
    EntityHandle getBlocker() { return blocker; }
    /// The animation speed of movement: maximum action points, load and sneaking.
    float getMoveSpeedFactor() override;
    /// Falls off a ladder, pushed along the direction; answers 0.
    float fallOffLadder(const Vector3& push);
    void startAlongPath();
    /// Faces the way and picks the walking, running or climbing animation.
    void updateMoveAction();
    bool isBlockerChainClimbing();
    bool sidestepMutualBlock();
    /// Frees an actor whose start cell has nowhere to step.
    void nudgeToward(const Vector3& destination);
    bool isInDoorway();
    /// World units per action point in the current posture, with the movement perks.
    float postureSpeedFactor(bool withRunning);
    /// The first object the actor's box would touch at a position (itself excluded).
    MapObjectCore* firstTouchAt(const Vector3& at);
    /// Moves the actor to a position and files it again.
    void placeAt(const Vector3& at);
    void faceAlong(const Vector3& direction);
    /// A step while a failed re-plan waits: true when the step goes on.
    bool waitAfterFailedReplan();
    void takeStep();
    void goRoundBlocker(MapObjectCore* touching, const Vector3& next, const Vector3& reached);
    void drawBloodTrailChance();

    // ---- Status queries
    /// The carried weight, truncated, above the carry limit.
    bool isOverloaded();
    bool isAlwaysFriend() override { return alwaysFriend != 0; }
    bool isAddicted() override;
    bool isOverdosed() override;
    bool isInWithdrawal() override;
    bool isRadiated() override { return status.radLevel > 0; }
    bool isPoisoned() override { return status.poisonPoints > 0; }
    bool isDrunk();
    bool isGunTurret() override;
    bool canUseSkillOn(const String& skill) override;
    /// An equipped item, an item of the inventory, or the actor's brain.
    bool holdsItem(EntityHandle item) override;
    /// The recruit value of the record plus what the actor carries.
    std::int32_t getValueBase() override;
    /// What a kill of this actor is worth: doubles every four levels.
    std::int32_t getExperienceReward() override;
    /// Unspent action points become armour until the next turn.
    void setTurnArmourBonus();
    void clearTurnArmourBonus();
    /// A turn of its own, or the return to real time, ends the last turn's armour bonus.
    void startTurn() override;

    // ---- Equipment and inventory
    /// The item in slot 0, 1 or 2, an empty hand answering its natural weapon; 0:0 outside.
    EntityHandle getHandItem(std::int32_t slot) override;
    /// putInSlot; the result's subject is the displaced item.
    ActionResult equipItem(EntityHandle item, std::int32_t slot, std::int32_t option) override;
    /// The items of the inventory entity.
    EntityHandleList getInventory(bool all) override;
    /// addToInventory with the flag (option not 0); the result's subject is the added part.
    ActionResult addToInventory(EntityHandle item, std::int32_t count, std::int32_t option) override;
    /// The result's subject is the removed part.
    ActionResult removeFromInventory(EntityHandle item, std::int32_t count, std::int32_t option) override;
    /// Removes the template items waiting to replace the slot items and
    /// clears their flags; the handles stay as they are.
    void removeEquipmentOverrides();

    // ---- Inventory and equipment (ActorInventory.cpp). Every answer starts
    // from code 0; an out handle receives the item concerned.
    /// Slot 0, 1 or 2; slot 2 asks checkItemAllowed; an occupied slot is emptied first.
    ActionResult putInSlot(EntityHandle item, EntityHandle& displaced, std::int32_t slot, std::int32_t option);
    /// An empty slot gives 0:0 and code 0; an item that cannot be removed stays ("cannotRemove").
    ActionResult removeFromSlot(std::int32_t slot, EntityHandle& removed);
    /// Empties the first slot holding the item; code 0 when none does, 4 for a dead handle.
    ActionResult removeEquipped(EntityHandle item, EntityHandle& removed);
    /// From the slot into the inventory; refused there, it goes back into the slot.
    ActionResult unequipToInventory(std::int32_t slot, EntityHandle& item);
    /// unequipToInventory of the first slot holding the item; code 0 when none does.
    ActionResult unequipItem(EntityHandle item, EntityHandle& out);
    /// removeFromSlot; the result's subject is the removed item.
    ActionResult unequipItem(std::int32_t slot, std::int32_t option) override;
    /// unequipToInventory of the hand slot: an item put away stays the actor's.
    ActionResult unequipHand(std::int32_t hand) override;
    ActionResult addToInventory(EntityHandle item, EntityHandle& added, std::int32_t count, bool flag);
    ActionResult removeFromInventory(EntityHandle item, EntityHandle& removed, std::int32_t count);
    /// One unit from the inventory into a slot; what the slot held goes into the inventory.
    ActionResult equip(EntityHandle item, EntityHandle& taken, std::int32_t slot);
    /// equip; the result's subject is the part taken.
    ActionResult equip(EntityHandle item, std::int32_t slot, std::int32_t option) override;
    /// Count units from the inventory onto the ground at the actor's feet.
    ActionResult dropItem(EntityHandle item, EntityHandle& dropped, std::int32_t count);
    /// dropItem of the whole stack; the result's subject is what lies on the ground.
    ActionResult dropItem(EntityHandle item, std::int32_t option) override;
    ActionResult dropFromSlot(std::int32_t slot, EntityHandle& dropped);
    ActionResult dropEquipped(EntityHandle item, EntityHandle& dropped);
    /// The slots are searched first, then the inventory.
    ActionResult dropAny(EntityHandle item, EntityHandle& dropped, std::int32_t count);
    /// The inventory is searched first, then the slots.
    ActionResult removeAny(EntityHandle item, EntityHandle& removed, std::int32_t count);
    /// From the ground into the inventory; refused, the part lies down again.
    ActionResult pickUpItem(EntityHandle item, EntityHandle& taken, std::int32_t count, bool skipReach);
    /// From the ground into a slot; what the slot held goes into the inventory.
    ActionResult pickUpAndEquip(EntityHandle item, EntityHandle& taken, std::int32_t slot, bool skipReach);
    /// The hand item leaves (spent); a like stack of the inventory refills the hand with a copy.
    ActionResult releaseHandItem(std::int32_t hand, EntityHandle& spent);
    /// 0 or 1; anything else changes nothing.
    void setActiveHand(std::int32_t hand) override;
    void toggleActiveHand();
    std::int32_t getCurrentHand() override { return activeHand; }
    std::int32_t getOtherHand() { return activeHand == 0 ? 1 : 0; }
    /// A live item in one of the three slots.
    bool isEquipped(EntityHandle item);
    bool isEquippedByName(const String& tag);
    bool inventoryHas(EntityHandle item);
    bool inventoryHasByName(const String& tag);
    /// Equipped or in the inventory.
    bool hasItem(EntityHandle item) override { return isEquipped(item) || inventoryHas(item); }
    bool hasItemNamed(const String& tag) override { return isEquippedByName(tag) || inventoryHasByName(tag); }
    /// Units of the kind in the inventory and the slots.
    std::int32_t countMatching(EntityHandle kind) override;
    /// The carried weight: inventory and slots.
    float getWeight() override;
    /// getWeight worked out afresh, item by item.
    float sumCarriedWeight();
    /// Whether the actor may use the item: race, requirements, broken, crippled limbs.
    ActionResult checkItemAllowed(EntityHandle item, std::int32_t option) override;
    /// Placed on the map and close enough to touch.
    bool isWithinReach(EntityHandle target);
    /// Close enough to work on and in sight, else "outOfRange".
    ActionResult checkReach(EntityHandle target, std::int32_t option) override;
    /// The trap on a target the actor is about to touch: found ("trapFound") or set off ("trapBooby").
    ActionResult checkTrapOn(EntityHandle& target);
    /// A respawned actor takes the old one's inventory and equipment in place of its own.
    void takeOverEquipment(EntityHandle other);
    /// Every slot item's effect on the wearer is removed, then laid on afresh.
    void reapplyEquipment();
    /// Moves every takeable item of the other's inventory into the actor's own; the last answer.
    ActionResult takeAllFrom(EntityHandle other);
    /// The punch and kick weapons of the actor's race and skills.
    void createNaturalWeapons();
    /// Outside the slots, running action aside: the running sequence follows the hands.
    void reselectAction();
    /// The live entity of a slot; a stale handle there is cleared.
    Entity* slotEntity(std::int32_t slot);
    /// The live inventory entity; a stale handle is cleared.
    Entity* inventoryEntity();
    /// Where the encumbrance keys go: reportReasonKey unless a test listens.
    static void (*reasonReporter)(EntityHandle actor, const String& key);

    // ---- Using items and effect links (ActorUseItem.cpp)
    /// Completes a use with the item (0:0 for empty hands) on the target.
    ActionResult useEntity(EntityHandle item, EntityHandle target) override;
    /// Queues the use at once; an actor with a brain starts it.
    ActionResult useItem(EntityHandle item, EntityHandle target, std::int32_t option) override;
    /// Queues a use command.
    ActionResult queueUseItemOn(const NetCommand& command);
    void addEffectLink(EntityHandle effect) override;
    void removeEffectLink(EntityHandle effect) override;
    void removeEffectLinksByName(const String& tag) override;
    void clearNullEffectLinks() { removeEffectLink(EntityHandle()); }

    // ---- Units a use left unused
    /// Takes back a unit taken out for a refused use that neither used it up,
    /// laid it nor made it an effect carrier.
    void keepUnusedUnit(EntityHandle unit);

    // ---- Action queue, pick-up, skill completion and the command executor
    // (ActorQueue.cpp, ActorPickUp.cpp, ActorCommands.cpp)
    /// Carries out one order of the lockstep protocol on the command's tick.
    void executeCommand(const NetCommand& command) override;
    /// Equips an item the actor holds or one lying within reach; code 4 for another owner's item.
    ActionResult equipFromOutside(EntityHandle item, std::int32_t slot);
    void clearActions(bool all) { clearQueuedActions(all); }
    void queueMove(const NetCommand& command);
    void queueUse(const NetCommand& command);
    void queueAttack(const NetCommand& command);
    ActionResult queueTalk(const NetCommand& command);
    ActionResult queueSkill(const NetCommand& command);
    ActionResult doTalk(const NetCommand& command);
    ActionResult doSkill(const NetCommand& command);
    ActionResult doUseItemOn(const NetCommand& command);
    /// Starts picking up: amount 0 or less on a stack asks the player how many.
    ActionResult pickUp(EntityHandle item, std::int32_t amount) override;
    /// Takes the pending item at the sequence's pick-up event.
    void completePickUp();
    void onPickUpFrame() override { completePickUp(); }
    /// Applies the pending skill use and charges what it still owes.
    ActionResult completeSkillUse();
    /// A move whose arrival radius is the approach distance.
    void queueMoveWithin(const NetCommand& command, float approach);
    /// Walks up to the target before the ordered command.
    void queueApproach(const NetCommand& ordered, Entity& target, float distance);
    /// (Both boxes' width + depth) / 16 world units.
    float boxReachSum(Entity& target);
    /// The common end of every executed command: reaction delay, sneak check, sentry notice, report, next action.
    void finishCommand(const NetCommand& command, ActionResult& result, const HitChance& attack, bool ordered);
    /// Wrecks, containers and actors of the same player may be taken from.
    bool mayLootFrom(EntityHandle source);
    ActionResult executeEquip(EntityHandle item, std::int32_t slot);
    ActionResult executeGive(EntityHandle target, EntityHandle item, std::int32_t count);
    ActionResult executeTake(EntityHandle source, EntityHandle item, std::int32_t count);
    /// Steals the item from the target or plants it there.
    ActionResult steal(EntityHandle target, EntityHandle item, std::int32_t count, bool plant);
    /// A gravel floor under the actor lets a burrowing race dig in.
    bool isBurrowable();

    // ---- Operations the actor adds
    /// The sprite name holds "BrainJar".
    virtual bool isBrainJar();
    /// The sprite name holds "TZD".
    virtual bool isTzd();
    /// Kept for movement, which asks it of every actor; always 0.
    virtual float getExtraFloat() { return 0.0f; }
    /// One percentile draw r: min(a - b, 95) - r.
    virtual std::int32_t rollAgainst(std::int32_t a, std::int32_t b);

    // ---- Animation selection and think
    /// Stores the action and plays posture + action + item type + mode
    /// animation, with fallbacks; ignored once the posture is "Death".
    void setAction(const String& action, const String& variant = String());
    String getAction() { return currentAction; }
    String getCurrentAction() override { return currentAction; }
    bool isIdle() override;
    bool isMoving() override;
    bool isClimbing() override;
    /// Falling, lying or getting up.
    bool isKnockedDown() override;
    bool isIdleOrMoving();
    bool isReadyForAction();
    /// No crippled leg, no windedness and no overload.
    bool canRun();
    /// Chooses what the actor does once an action has ended.
    void updateIdleAction();
    /// Chains the next posture step, queued command, stance return or rest.
    void onSequenceFinished() override;
    /// Completes a pick-up or an attack whose sequence held no event for it;
    /// true when that set another sequence.
    bool completeUnsignalledAction();
    /// The death variant of the killing hit.
    String selectDeathType(std::int32_t rounds, std::int32_t damage, const String& damageType, bool killerViolent);
    /// An empty path gives the sprite of sex, race and armour; the box follows the posture.
    bool setSprite(const String& path) override;
    /// The sprite of sex, race and armour (the tippable one for a tippable actor).
    String bodySpritePath();
    /// The status clocks of poison, stun, overdose and the radiation glow.
    void update() override;
    /// The movement step of the think: one slice of the path search, path
    /// following once it is done, and the stop of a move left without a path.
    void thinkMovement();
    /// clearActions: empties the queue and the pending use; all clears the
    /// pending pick-up too.
    void clearQueuedActions(bool all) override;
    /// Drops the orders and the way being walked: a member entering a place stands where it is put.
    void returnToIdle() override;
    /// Least forms until their own subsystems build them: a posture command
    /// queue, the status clocks, the stay-down test and the turn state.
    void queueAction(const NetCommand& command);
    void startNextAction();
    bool mustStayDown() { return false; }
    /// The turn state the World's turn groups ask.
    bool isHavingTurn() override { return havingTurn != 0; }
    void setHavingTurn(bool on) override { havingTurn = on ? 1 : 0; }
    bool isOnOverwatch() override { return overwatch != 0; }
    void setOverwatch(bool on) override { overwatch = on ? 1 : 0; }
    void poisonTick();
    void overdoseTick();
    void updateRadiationGlow();
    /// Nested sequence ends within one call; bounds content whose sequences end at once.
    std::int32_t sequenceEndDepth = 0;

    // Taking damage and dying
    /// Applies one hit: friendly fire, critical effects, hit points, the fall
    /// or flinch, the posted message and the reactions of players and brains.
    void takeDamage(const CombatMessage& hit) override;
    /// Hit points, sneaking, death and blood of a hit.
    void applyDamage(EntityHandle attacker, std::int32_t rounds, std::int32_t damage, std::int32_t location,
                     const String& type, const Vector3* direction);
    using Entity::applyDamage;
    /// The death of a hit: animation, drops, the killer's kill, reputation, relations, turn order.
    void die(EntityHandle killer, std::int32_t rounds, std::int32_t damage, const String& type);
    /// Dying of a cause other than a hit, without any bookkeeping.
    void kill(const String& cause) override;
    /// The killer's bookkeeping of a kill.
    void addKill(EntityHandle victim) override;
    /// Copies the kill counters; answers how many.
    std::int32_t getKillCounts(std::vector<std::int32_t>& out);
    /// Falls along or against the push; code 64 when resisted.
    ActionResult knockBack(const Vector3& direction, std::int32_t amount, bool knockOut, bool unresistable);
    /// Unconscious for 25 s, or until woken; code 64 when resisted.
    ActionResult knockOut(bool unresistable, bool indefinitely);
    ActionResult knockOut(std::int32_t& extra) override;
    void wakeUp() override;
    void stun(float seconds) override;
    /// Marks a body location 1-8 injured.
    ActionResult injureLocation(std::int32_t location, std::int32_t& extra) override;
    /// Drops the weapon of an equipment slot at the actor's feet.
    ActionResult dropHandItem(std::int32_t slot, std::int32_t& extra) override;
    /// Breaks the weapon of a hand.
    ActionResult damageHandItem(std::int32_t slot) override;
    /// The active weapon hits its holder; without a shot, extra damage instead.
    ActionResult hitSelf(std::int32_t& extra) override;
    ActionResult criticalSelf(std::int32_t& extra) override;
    /// The injury queries; a raging actor ignores them unless raw.
    bool isRightLegCrippled(bool raw) override;
    bool isLeftLegCrippled(bool raw) override;
    bool isRightArmCrippled(bool raw) override;
    bool isLeftArmCrippled(bool raw) override;
    bool isBlinded(bool raw) override;
    bool isWinded(bool raw) override;
    bool isConcussed(bool raw) override;
    bool isStunned(bool raw) override;
    /// Dead, knocked down or carrying far too much.
    bool isImmobile(bool ignoreState) override;
    /// The health key; "robot" before it for a machine.
    String getStatusText() override;
    /// Empties the hands and the corpse item into the inventory.
    void dropAllOnDeath();
    /// Flattens the body (not a large one's) and records the death for the player.
    void makeCorpse();
    /// Where the combat effects of a hit (the first effect, then each blood
    /// spatter) are made; empty until the effects exist.
    using CombatEffectHook = std::function<void(Actor& actor, const CombatMessage& hit, bool spatter)>;
    static CombatEffectHook& combatEffectHook();
    /// The World's tick after the death; -1 alive. Nothing reads it yet, so it is not stored.
    std::int32_t deathTick = -1;

    // Attacking
    /// Line-of-fire checks with the active hand's item; option is allowGone.
    HitChance canAttackEntity(EntityHandle target, std::int32_t allowGone) override;
    HitChance canAttackPosition(const Vector3& position, std::int32_t option) override;
    /// Prepares the attack on the target and starts the attack animation.
    HitChance attackEntity(EntityHandle target, std::int32_t location, bool allowGone);
    /// The entity slot: option is the aimed body location.
    HitChance attackEntity(EntityHandle target, std::int32_t location) override;
    HitChance attackPosition(const Vector3& position, std::int32_t option) override;
    EntityHandle getActiveHandSlot() { return getHandItem(activeHand); }
    EntityHandle getOtherHandSlot() { return getHandItem(activeHand == 0 ? 1 : 0); }
    EntityHandle getActiveHandItem() override { return getActiveHandSlot(); }
    EntityHandle getInactiveHandItem() override { return getOtherHandSlot(); }
    /// Reloads the active weapon from the inventory.
    ActionResult reloadActiveWeapon();
    ActionResult reload() override { return reloadActiveWeapon(); }
    /// Reloads the weapon of a hand with the ammunition, paying the cost.
    ActionResult reloadWeapon(std::uint8_t hand, EntityHandle ammo);
    /// The entity slot: option is the hand.
    ActionResult reloadWith(EntityHandle ammo, std::int32_t hand) override;
    bool canFireActiveWeapon() override;
    /// Less than 10 s of world time since the actor last ran.
    bool ranRecently();
    bool hasRunRecently() override { return ranRecently(); }
    EntityHandle getAttackTarget() { return currentAttack.target; }
    void clearCombatMessages();
    float getKnockDownChance(float amount) override { return amount * knockDownChance; }

    // Consumables, overdose and demeanour (ActorConsumable.cpp)
    void applyConsumable(const ActorStatus& effect, float factor) override;
    void applyOverdose(float amount) override;
    // ---- Radiation, poison, natural healing (ActorRadiation.cpp) and stealing (ActorSteal.cpp)
    /// The entity slot takes whole points; the actor works in fractions.
    void applyRadiation(std::int32_t amount) override { applyRadiation(static_cast<float>(amount)); }
    void applyRadiation(float amount);
    /// The level 0-5 of a number of radiation points.
    static std::int32_t radiationLevelOf(std::int32_t points);
    /// Swaps the modifier row when the level of the points changed.
    void updateRadiationLevel();
    void applyRadiationModifiers(std::int32_t level);
    void removeRadiationModifiers();
    void applyPoison(float amount) override { addPoison(amount, false); }
    /// quiet: no "feelBetter1" when the points merely fall.
    void addPoison(float amount, bool quiet);
    /// Natural healing over the elapsed periods of game time.
    void heal(float amount);
    using Entity::heal;
    void healOverTime(float periods) override { heal(periods); }
    /// A fruit item grown from absorbed radiation or poison; created, not placed.
    EntityHandle growFruit(bool radiation);
    /// Puts a grown fruit in the inventory, or on the ground when it does not fit.
    void keepGrownFruit(EntityHandle fruit);
    /// Reports the key for the actor through reasonReporter.
    void reportCondition(const String& key) { reasonReporter(ownHandle, key); }
    /// What the thief must beat to take the item from (or plant it on) the victim unnoticed.
    std::int32_t stealDifficulty(Actor& victim, EntityHandle item);
    /// A failed steal: windows closed, sneaking ended, the victim's side told.
    ActionResult caughtStealing(Actor& victim);
    /// Forwarded to the brain; nothing without one.
    void setDemeanour(const String& name);
    String getDemeanour() override;
    /// The brain's demeanours with their desires, in table order.
    void getAIWeights(std::vector<AIWeight>& list) override;
    /// The brain's current demeanour.
    String getAIStateName() override { return getDemeanour(); }
    // ---- Sounds (ActorSounds.cpp) and trade value (ActorTrade.cpp)
    /// Every sound the actor makes: the code, action, posture and body choose it.
    void playSoundEvent(std::int32_t code) override;
    /// The material word other entities use for the actor: armour first, then body.
    String getSoundMaterial() override;
    /// Ricochets of a shot: one per think once eight thinks have passed.
    void makeNoise(std::int32_t count) override;
    String getSoundPrefix();
    /// Race, sex and a number kept for life by the own index.
    String getVoicePrefix();
    String getWeightClass();
    /// A humanoid's step on a floor of the tile material (stance, build,
    /// armour, floor; a ladder while climbing), without the variant number.
    String footstepSoundStem(std::int32_t floorMaterial);
    /// A humanoid's body hitting the ground (build, armour), without the variant number.
    String bodyFallSoundStem();
    /// A humanoid's last cry for its death type, without the variant number.
    String deathCryStem();
    // Called only by playSoundEvent and each other.
    void playAttackSound(std::int32_t code);
    void playFootstepSound(std::int32_t code);
    void playFallSound(std::int32_t code);
    void playHitVoice();
    void playDeathSound();
    void playImpactSound();
    void playBodyFallSound();
    /// What this actor counts the item (a stack) worth in a trade with the other.
    std::int32_t getBarterValue(EntityHandle other, EntityHandle item) override;
    /// The other's getBarterValue with this actor and the item.
    std::int32_t getSellValue(EntityHandle other, EntityHandle item) override;
    // Combat events, hearing, experience, script quantities and skill use
    /// The impact frame of "Attack": resolves currentAttack, charges it,
    /// alerts the listeners, spends the ammunition.
    void onSequenceEvent(const Integer3& hotSpot) override;
    /// A shot aimed elsewhere passed close by.
    void hearCombat(const CombatMessage& attack) override;
    /// Hostile brains around the attacker (and around a distant hit) that
    /// see either side hear the fight.
    void alertListeners(const CombatMessage& attack);
    /// The weapon's effective range for the attacker, clamped to 10..35.
    static float hearingRadius(const CombatMessage& attack);
    /// The light of the mode's row in the weapon light table, ahead of the actor.
    void showMuzzleLight(const WeaponMode& mode);
    /// Where a shot leaves the actor for a frame hot spot (map units).
    Vector3 shotOrigin(const Integer3& hotSpot);
    /// Always false.
    bool gainExperience(std::int32_t amount) override;
    using Entity::onLevelUp;
    /// Hit points keep their share of the maximum; an old maximum of 0 or less keeps them.
    void onLevelUp(std::int32_t previousMaximum);
    /// Spends skill points and perk picks from a copy of the entity's seed.
    void autoSpendLevelUp(std::uint32_t& seed);
    /// Raises a placed character to its "Level" (plus the opponent offset for brains).
    void applyStartLevel();
    void gainOneLevel();
    /// The entity's record, then the hit points once more.
    bool writeSyncState(BOStream& out) override;
    std::int32_t getQuantity(const QuantityType& quantity, const Zone& zone) override;
    /// "firstAid", "doctor" or "repair" used on this actor by the user with
    /// the kit (option: the kit's handle, as handleOption makes it).
    ActionResult applySkill(EntityHandle user, const String& skill, std::int32_t option) override;
    bool healLocation(std::int32_t location, ActionResult& result);
    /// "sneak" while sneaking, else empty: no other skill use is kept yet.
    String getCurrentSkillName();
    void sayRandomSpeech();
    String getRandomSpeech() override { return randomSpeech; }
    String getClickSpeech() override { return clickSpeech; }
    void setRandomSpeech(const String& text) override { randomSpeech = text; }
    void setClickSpeech(const String& text) override { clickSpeech = text; }

    // Fields, in declaration order.
    std::uint8_t removeOnExit = 0;
    std::uint8_t corpseSettled = 0;
    std::int32_t gambleHate = 0;
    std::int32_t level = 0;
    EntityHandle lastSkillTarget;
    String lastSoundName;
    /// Where the actors this one killed died.
    std::vector<Vector3> quantityRecords;
    /// Kills per race of the rule tables.
    std::vector<std::int32_t> killCounts;
    std::uint8_t turretArmed = 0;
    EntityHandleList effectLinks;
    std::int32_t squadPosition = 0;
    /// 0 Stand, 1 Crouch, 2 Prone.
    std::int32_t wantedStance = 0;
    std::int32_t selectedStance = 0;
    CharacterData characterDelta;
    CharacterSheet sheet;
    String startPosture;
    /// Empty for "Normal".
    String deathType;
    std::uint8_t sequenceDone = 0;
    std::uint8_t alwaysFriend = 0;
    std::uint8_t startBurrowed = 0;
    EntityHandle punchWeapon;
    std::int32_t punchIndex = -1;
    EntityHandle kickWeapon;
    std::int32_t kickIndex = -1;
    float knockDownChance = 0.1f;
    std::array<std::uint8_t, Tables::kBodyLocationCount> injured{};
    /// The standing body height in map cells.
    std::int32_t standHeight = 0;
    std::int64_t nextPoisonThink = 0;
    std::int64_t nextOverdoseThink = 0;
    std::int64_t stunEndTime = 0;
    std::uint8_t immuneFriendly = 0;
    std::uint8_t havingTurn = 0;
    std::uint8_t overwatch = 0;
    std::int32_t xpReward = 0;
    std::int32_t reputation = 0;
    String rank;
    std::int32_t missionsCompleted = 0;
    /// "startIndex": the actor's entry in its player's character records; -1 none.
    std::int32_t rosterIndex = -1;
    String randomSpeech;
    String clickSpeech;
    std::uint8_t enableScriptEvents = 0;
    HeldField<EntityHandle> inventory;
    /// The offer table of an open barter; never stored, null while none is open.
    EntityHandle barterInventory;
    /// A container whose items the actor takes at death.
    EntityHandle corpseItem;
    /// The last carried weight, good while the held-item count is the one it
    /// was worked out at and the World is the same (no count: none kept).
    float carriedWeight_ = 0.0f;
    std::uint64_t carriedWeightEpoch_ = 0;
    const World* carriedWeightWorld_ = nullptr;
    std::array<EntityHandle, kSlotCount> equipmentOverride{};
    std::array<bool, kSlotCount> equipmentOverrideSet{};
    std::int32_t reservedActionPoints = 0;
    EntityHandle sneakLink;
    EntityHandle pendingUseTarget;
    EntityHandle pendingUseItem;
    EntityHandle blocker;
    std::uint8_t generalRole = 0;
    std::uint8_t recruitMasterRole = 0;
    std::uint8_t quarterMasterRole = 0;
    std::uint8_t barterRole = 0;
    std::uint8_t barterInScrip = 0;
    std::uint8_t gambleRole = 0;
    std::uint8_t isTippable = 0;
    EntityHandle interactionTarget;
    std::vector<QueuedCommand> actionQueue;
    /// Item and amount of a pending skill use or pick-up (-1 none); the target is with the per-tick fields.
    EntityHandle pendingPickUpItem;
    std::int32_t pendingPickUpAmount = -1;
    std::int32_t headedToNode = -1;
    Integer3 wayPointPosition;
    std::array<std::uint8_t, kPerkEffectCount> perkEffectApplied{};
    Vector3 attackDirection;
    /// The entity whose trap the actor has found, not the trap.
    EntityHandle trapFound;
    std::uint8_t canClimb = 0;
    std::uint8_t canCrouch = 0;
    EntityHandle glowLight;
    Ref<File> respawnCopy;
    CombatMessage lastHit;
    CombatMessage currentAttack;
    std::int32_t situationFlags = 0;

    // ---- Route state kept for the controller
    std::int32_t getWaypointIndex() override { return headedToNode; }
    void setWaypointIndex(std::int32_t index) override { headedToNode = index; }
    Vector3 getMoveGoal() override { return moveGoal; }
    void setMoveGoal(const Vector3& goal) override { moveGoal = goal; }
    void deploy() override { activate(); }
    void withdraw() override { deactivate(); }
    bool isDeployed() override { return deactivated == 0; }
    /// A decision may be taken while idle, moving or climbing.
    bool canMove() override { return isIdle() || isMoving() || isClimbing(); }
    /// The goal of the AI movement (world units); (0, 0, 0) none.
    Vector3 moveGoal;

private:
    // Taking damage and dying
    ActionResult woundSelf(std::int32_t& extra, bool critical);
    bool injuryShown(std::int32_t location, bool raw);
    // Attacking
    /// Turns to look at the point; nothing when standing on it.
    void faceTowards(const Vector3& point);
};
