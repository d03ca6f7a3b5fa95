#pragma once
// The base of every object of a mission: characters, their brains and
// controllers, items, weapons, scenery, doors, effects, vehicles, way points
// and spawn points. The World's entity table owns every entity; everything
// else names entities by EntityHandle and talks to them only through this
// interface, whose default answers are those of an entity with no such
// property. The classes of the game override what they need.
//
// The interface is long; its default bodies live in one source per area
// (EntityFramework.cpp, EntityItems.cpp, EntityControllers.cpp,
// EntityCharacters.cpp, EntityCombat.cpp, EntityInventory.cpp,
// EntityWeapons.cpp, EntityScript.cpp), the lifecycle in Entity.cpp and the
// texts in EntityTexts.cpp.
//
// Other names of the same operations:
//   getEmittedLight    MapEntity::emittedLight (the map lights with it)
//   render             MapEntity::draw (the map draws with it)
//   getImageOpacityAt  MapEntity::hitTest (the map picks with it)
//   getAmmoCount       getLoadedAmmoCount, getRoundsLoaded (item rules)
//   "frame"            orientation with MapEntity::worldPosition(); the foot
//                      offset is MapEntity::drawingOffset
//   hasAIBrain         hasBrain (character rules)
//   isUnarmedMode      isUnarmedWeapon (the current mode's skill is "unarmed")
//   isMeleeMode        isMeleeWeapon (the current mode's skill is "meleeWeapons")
//   getEffectiveRange  getRange
//   spendAmmo          consumeAmmo
//   getBaseDamageType  getDamageBaseType
//   isBlind            isBlinded
//   getActiveHandSlot  getActiveHandItem (the item, not the slot)
//   crippleLimb        injureLocation      (the critical effects' places)
//   loseActionPoints   knockOut
//   dropWeapon         dropHandItem
//   damageWeapon       damageHandItem
//   hurtSelf           hitSelf
//   hitBystander       criticalSelf
//   onKill             addKill
// An ellipsis argument of an operation (its meaning belongs to the classes
// that override it) is one int32 "option" here.

#include <cstdarg>
#include <cstdint>
#include <vector>

#include "engine/image/Color.h"
#include "engine/image/Rect.h"
#include "engine/map/EntityHandle.h"
#include "engine/math/Integer3.h"
#include "engine/math/Random.h"
#include "engine/math/Transform.h"
#include "engine/math/Vector3.h"
#include "engine/report/ErrorReporter.h"
#include "engine/string/String.h"
#include "game/entity/ActionResult.h"
#include "game/entity/BaseEntity.h"
#include "game/entity/EntitySchedule.h"
#include "game/entity/EntityStreamStruct.h"

class BIStream;
class BOStream;
class CharacterDelta;
using CharacterData = CharacterDelta;
class CombatMessage;
class GameEvent;
class NetCommand;
class Zone;
struct ActorStatus;
struct Attributes;
struct QuantityType;
struct SpriteDrawRecord;
struct Stats;
struct WeaponMode;

/// One named weight a character's brain works with; the brain keeps it in 0..1.
struct AIWeight {
    String name;
    float weight = 0.0f;
};

/// The binary stream pair of serialise: one direction at a time.
struct EntityBinaryStream {
    /// The stream read; null when writing.
    BIStream* input = nullptr;
    /// The stream written; null when reading.
    BOStream* output = nullptr;
    /// References are written in full, never by save number; owned entities
    /// travel only when attached to the owner.
    bool unnumbered = false;
    /// The entity whose binary form is written; 0:0 when reading.
    EntityHandle owner;
};

class Entity : public BaseEntity, public EntityStreamStruct {
public:
    /// The per-class factory: one static object per entity class.
    class ClassType {
    public:
        /// Bit 0: offered in the editors' class lists and placeable in a level.
        static constexpr std::int32_t kPlaceable = 1;
        /// Bit 1: owned by another, described inline with its owner.
        static constexpr std::int32_t kInline = 2;
        /// Bit 2: set with bit 1 by the brain and controller classes.
        static constexpr std::int32_t kBrain = 4;

        virtual ~ClassType() = default;
        /// A new entity, registered in the World's entity table when asked.
        virtual Entity* create(bool registered);
        virtual String getClassName();
        virtual std::int32_t getClassFlags();
        /// getClassName, asked once: every entity of the class shares the text.
        const String& sharedClassName();
        /// True when the class's initDefaults, run again once the entity has
        /// its table slot, changes nothing but the handle: it draws no random
        /// numbers, files nothing and reads nothing it set itself. A loaded
        /// entity of such a class has its defaults set once.
        virtual bool plainDefaults();

    private:
        String sharedClassName_;
    };

    /// Bit 0 of destroyAndDelete's flags: free the memory as well.
    static constexpr std::uint32_t kFreeMemory = 1;

    Entity();
    ~Entity() override;

    /// Entity's own class object.
    static ClassType& classType();
    /// A new Entity with no table slot, its defaults set.
    static Entity* createUnregistered();
    /// createUnregistered, then a slot in the World's entity table.
    static Entity* createRegistered();
    /// Names a new entity after its class object and sets its defaults; when
    /// registered is set, also gives it a slot in the World's entity table.
    /// Null, the entity deleted, when the table refuses it. Every class's
    /// create goes through here.
    static Entity* setUpNewEntity(Entity* entity, ClassType& type, bool registered);
    template <class T>
    static T* createOfClass(ClassType& type, bool registered) {
        return static_cast<T*>(setUpNewEntity(new T(), type, registered));
    }

    // ---- Lifecycle helpers (not part of the overridable interface) -------------
    /// The entity's handle {slot serial, table index}; 0:0 until registered.
    EntityHandle getHandle() const { return ownHandle; }
    /// The handle of the table slot in tileId, as initDefaults sets it.
    void setHandleFromSlot();
    /// Marks this entity and, through collectAttached, everything attached to it.
    void markReachable();
    /// True when the handle names a live slot and is among the attached handles.
    bool isAttached(EntityHandle handle);
    /// The shared generator set to this entity's own next state (adds the
    /// table index to "seed"); draw from it at once.
    Random& getRandom();

    // ---- Texts ---------------------------------------------------------------
    /// Floats the text over the entity in the game window (nothing without one).
    void sayText(const String& text, const Color& colour);
    /// A combat (kind 1) or stat-change (kind 2) message over the entity.
    void postCombatText(const String& text, std::int32_t kind, std::int32_t value, const Color& colour);
    /// Reports "<class>: <display name>: <message>" and shows it over the entity.
    void print(const char* format, ...) QEL_PRINTF_FORMAT(2, 3);
    /// As print, and keeps the message (without the prefix) in the debug text.
    void appendDebugText(const char* format, ...) QEL_PRINTF_FORMAT(2, 3);
    /// The display name is "pullTabs" (a currency item).
    bool isPullTabs() const;
    /// The display name is "scripQEL" (a currency item).
    bool isScrip() const;
    /// The colour of reported errors: cyan, packed.
    static Color errorColour();

    // ---- Framework: lifecycle, scheduling, names and use
    void initDefaults() override;
    virtual bool setSequence(const String& name);
    virtual bool setSprite(const String& path);
    virtual void onSpawned();
    virtual void start();
    /// Starts the entity as one read back from a saved game: its start keeps
    /// the state the save stored instead of setting it up anew. Inline: the
    /// World calls it and links without the entity classes.
    void startRestored() {
        struct Mark {
            bool& flag;
            ~Mark() { flag = false; }
        } mark{beingRestored_};
        beingRestored_ = true;
        start();
    }
    /// Whether this entity is being read back from a saved game now. An
    /// entity made later in a resumed game starts as in a game never saved.
    bool isBeingRestored() const { return beingRestored_; }
    virtual void createChildren();
    virtual void releaseChildren();
    virtual void refreshDerivedState();
    virtual void remove();
    virtual void removeDeferred();
    virtual void removeNow(const String& cause);
    virtual void destroyTouching();
    virtual void restorePosition();
    virtual void setCombatResultTarget(std::int32_t value);
    virtual void updateNetworkState();
    virtual void onExpired();
    virtual void releaseHandItems(std::int32_t);
    virtual void refreshRotation();
    virtual void onSequenceFinished();
    virtual void reservedHookA();
    virtual void reservedHookB();
    virtual void onAnimationMarker(std::int32_t marker);
    virtual void update();
    virtual void think();
    virtual void onTimer();
    virtual void playSoundEvent(std::int32_t event);
    virtual String getSoundMaterial();
    virtual void makeNoise(std::int32_t loudness);
    virtual Integer3 getAimOffset();
    virtual void setLocalTransform(const Transform& t);
    virtual void setAttached(EntityHandle h);
    virtual void setCustomName(const String& name);
    virtual String getCustomName();
    virtual String getDisplayName();
    virtual String getStatusText();
    virtual String reservedText();
    virtual String getUseVerb();
    virtual bool needsUseTarget();
    virtual bool isTimerTrap();
    virtual bool isTriggerTrap();
    /// One step of the frame-list interpreter (EntitySprite.cpp).
    virtual void advanceAnimation();
    /// Tries base+part+s1+s2, base+part+s1, base+part+s2, base+part.
    virtual bool setSequenceVariant(const String& base, const String& part, const String& suffix1,
                                    const String& suffix2);
    virtual void rotateLeft();
    virtual void rotateRight();

    // ---- Type tests (false unless a class says otherwise)
    virtual bool isCollectable();
    virtual bool isExpendable();
    virtual bool isSkillConsumable();
    virtual bool isArmour();
    virtual bool isWeapon();
    virtual bool isAmmo();
    virtual bool isKey();
    virtual bool isContainer();
    virtual bool isUnarmedWeapon();
    virtual bool isMeleeWeapon();
    virtual bool isBaseAI();
    virtual bool isController();
    virtual bool isActor();
    /// Whether isActor() may answer otherwise later in the entity's life. The
    /// entity table keeps the first answer of the others, so walks over the
    /// actors need not read every entity.
    virtual bool isActorAnswerChangeable() { return false; }
    virtual bool isActorMarked();
    virtual bool isLight();
    virtual bool isVehicle();
    virtual bool isVehicleController();
    virtual bool isVehicleWeapon();
    virtual bool isUsable();
    virtual bool isDead();
    virtual bool hasBrain();
    virtual bool isRobot();
    virtual bool isTrap();
    virtual bool isSentryAI();
    virtual bool isGeiger();
    virtual bool isWayPoint();
    virtual bool isSpawnPoint();
    virtual bool isAlarm();
    virtual bool isEffect();
    virtual bool isSwitch();
    virtual bool isDoor();
    virtual bool isGunTurret();
    virtual bool isBreakable();
    virtual bool isCaptureItem();
    virtual bool isTrapDoor();
    virtual bool isCyborgGeneral();
    virtual bool isPopupTurret();
    virtual bool isTransferable();

    // ---- Items
    virtual String getInventoryCategory();
    virtual ActionResult getDefaultAction(EntityHandle actor, std::int32_t option);
    virtual EntityHandle splitStack(std::int32_t count);
    virtual bool mergeStack(EntityHandle other, std::int32_t count);
    virtual bool canMergeWith(EntityHandle other);
    virtual bool canBeRemoved();
    virtual void setCanBeRemoved(bool);
    virtual void setBeenApplied(bool);
    virtual bool isUnique();
    virtual void setUnique(bool);
    virtual bool meetsRequirements(EntityHandle entity);
    virtual const Stats& getRequirements();
    virtual void onEquipped(EntityHandle wearer, std::int32_t slot);
    virtual void onUnequipped(EntityHandle wearer);
    virtual void onPickedUp(EntityHandle holder);
    virtual void onDropped(EntityHandle holder);
    virtual std::int32_t getCount();
    virtual std::int32_t getNLCount();
    virtual bool isLootable();
    virtual void setLastUser(EntityHandle h);
    virtual std::int32_t getValueBase();
    virtual std::int32_t getRankRequirement();
    virtual float getWeight();
    /// getWeight follows only HeldField values (and the World's table) and
    /// changes nothing while they stand: a carried weight may keep it. A
    /// class that weighs by anything else answers false.
    virtual bool weighsByHeldFields();
    virtual void setCount(std::int32_t);
    virtual void setNLCount(std::int32_t);
    virtual bool breakItem();
    virtual bool isBroken();
    virtual bool repairItem();
    virtual std::int32_t getPowerLevel();

    // ---- Item use target: getDefaultAction's target and applySkill's tool
    // travel in their int32 option as the handle's stored 32-bit form.
    static std::int32_t handleOption(EntityHandle handle) { return static_cast<std::int32_t>(handle.raw()); }
    static EntityHandle optionHandle(std::int32_t option) {
        return EntityHandle::fromRaw(static_cast<std::uint32_t>(option));
    }

    // ---- Controllers: units, move types, zones and reactions
    virtual void initController();
    virtual bool addUnit(EntityHandle unit);
    virtual bool removeUnit(EntityHandle unit);
    virtual void setMoveTypePriority(std::int32_t);
    virtual void setWorkingZone(const Zone&);
    virtual void setRetreatZone(const Zone&);
    virtual void setMoveTargetTag(const String& tag);
    virtual void setAggression(std::int32_t);
    virtual void setCommunicate(std::int32_t);
    virtual void setMobility(std::int32_t);
    virtual void setMoveFlags(bool roam, bool towardsCentre);
    virtual std::int32_t getMoveTypePriority();
    virtual Zone getWorkingZone();
    virtual Zone getRetreatZone();
    virtual String getMoveTargetTag();
    virtual std::int32_t getAggression();
    virtual std::int32_t getCommunicate();
    virtual std::int32_t getMobility();
    virtual bool isRandMove();
    virtual String getControllerType();
    virtual void setControllerType(const String&);
    virtual void moveDeactivate();
    virtual void moveWaypoints(const String& list);
    virtual void moveStationary();
    virtual void movePerimeterZone();
    virtual void moveFollow(EntityHandle target);
    virtual void moveFlee();
    virtual void updateMovement();
    virtual void setPriorityTargetTag(const String& tag);
    virtual String getPriorityTargetTag();
    virtual void onAlarm(EntityHandle source);
    virtual void sayTaunt(EntityHandle unit, std::int32_t situation);
    virtual float getPauseTime(EntityHandle unit);
    virtual String getWaypointAction(EntityHandle unit);
    virtual bool getRepeatAction(EntityHandle unit);
    virtual float chooseMoveTarget(EntityHandle unit, Vector3& target);
    virtual EntityHandle findNearestThreat(EntityHandle unit, bool alive);
    virtual EntityHandle findNearestCorpse(EntityHandle unit, const String& itemTag);
    virtual float getThreatLevel(EntityHandle entity);
    virtual bool checkReactions();
    /// Whether a combat event about a living entity is recent enough to go on fighting for.
    virtual bool holdsLiveReaction();
    virtual float rateFlank(EntityHandle, EntityHandle);
    virtual float rateRetreat(EntityHandle, EntityHandle);
    virtual float findFleePoint(EntityHandle unit, Vector3& point);
    virtual Vector3 getUnitDirection(EntityHandle unit);
    virtual std::int64_t getTimeSinceDamaged(EntityHandle unit);
    virtual void settleOnFloor(EntityHandle unit, Vector3& point);
    virtual bool isPositionAllowed(EntityHandle unit, const Vector3& point, bool ignoreZone);

    // ---- Brains
    virtual bool isReadyForTurn();
    virtual void onGameEvent(GameEvent& event);
    virtual void setCurrentTarget(EntityHandle);
    virtual EntityHandle getCurrentTarget();
    virtual void setDemeanour(std::int32_t);
    virtual String getDemeanour();
    /// Appends the brain's weighted list (a character asks its brain); nothing here.
    virtual void getAIWeights(std::vector<AIWeight>& list);
    /// The brain's current state (a character asks its brain); empty here.
    virtual String getAIStateName();
    virtual void stopMoving(bool toIdle);
    virtual EntityHandle getLookTarget();
    virtual bool isTurnFinished();
    virtual bool isSleeping();
    virtual void setSleeping(bool);
    virtual void setNextThink(float time);
    virtual void thinkNow();
    virtual void onRevealed();
    virtual bool canSeeMagic(EntityHandle);
    virtual void onAttacked(EntityHandle attacker);
    virtual void chooseAnimalBehaviour(EntityHandle);
    virtual String getTaunts();
    virtual bool isInCombat();

    // ---- Sentries
    virtual void resetSentry();
    virtual void setSentryMode(std::int32_t);
    virtual std::int32_t getSentryMode();
    virtual void setSentryAccuracy(std::int32_t);
    virtual std::int32_t getSentryAccuracy();
    virtual void setSentryLocation(std::int32_t);
    virtual std::int32_t getSentryLocation();
    /// The player's attack order: target and aimed location (0 keeps the set one).
    virtual void setUserTarget(EntityHandle target, std::int32_t location);
    /// The attacker hurt the brain's character.
    virtual void addThreat(EntityHandle attacker);

    // ---- Characters: character record, recovery needs, rank, posture and current action
    virtual CharacterData* getCharacterData();
    virtual void setCharacterData(const CharacterData&);
    virtual bool applyCharacterDelta(const CharacterDelta&, std::int32_t option);
    virtual bool checkCharacterDelta(const CharacterDelta&, std::int32_t option);
    virtual std::int32_t getStartIndex();
    virtual void setStartIndex(std::int32_t);
    virtual float getInjuryFraction();
    virtual float rateHealingItems();
    virtual float ratePoisonCureInPack();
    virtual float ratePoisonCureItems();
    virtual float getPoisonSeverity();
    virtual float rateAddictionCureItems();
    virtual float getRadiationSeverity();
    virtual float rateRadiationCureItems();
    virtual void setRadiationPoints(std::int32_t, std::int32_t);
    virtual void setPoisonLevel(std::int32_t, std::int32_t);
    virtual void applyConsumableEffect();
    virtual float rateHealing(EntityHandle);
    virtual float ratePoisonCure(EntityHandle);
    virtual float rateStatBoost(EntityHandle);
    virtual float rateRadiationCure(EntityHandle);
    virtual bool isHuman();
    virtual String getRankName();
    virtual std::int32_t getRank();
    virtual std::int32_t getRankFor(std::int32_t);
    virtual String getReputationTitle();
    virtual std::int32_t getReputation();
    virtual std::int32_t getMissionsCompleted();
    virtual void onMissionComplete(std::int32_t);
    virtual void addReputation(std::int32_t amount);
    virtual bool isGlowing();
    virtual void setAnimationState(std::int32_t state, std::int32_t);
    virtual String getCurrentAction();
    virtual bool isIdle();
    virtual bool isMoving();
    virtual bool isClimbing();
    virtual bool isInterruptible();
    virtual bool isKnockedDown();
    virtual void returnToIdle();
    virtual bool isStopped();
    virtual bool canMove();
    virtual void setStance(std::int32_t);
    virtual void setWantedStance(std::int32_t);
    virtual bool isHumanoid();
    virtual float getMoveSpeedFactor();
    virtual bool isEncumbered();
    virtual bool isStanding();
    virtual bool isCrouching();
    virtual bool isProne();
    virtual std::int32_t getSelectedStance();
    virtual void onExitToWorldMap(std::int32_t);
    virtual bool isHidden();
    virtual String getPosture();
    virtual void setCurrentAction(std::int32_t);
    virtual bool isBurrowed();
    virtual void setBurrowed(bool);
    virtual std::int32_t getSkillLevel(const String& skill, std::int32_t);

    // ---- Skills and trade roles
    virtual ActionResult applySkill(EntityHandle user, const String& skill, std::int32_t option);
    virtual String getSkillVerb();
    virtual EntityHandle getSkillTarget();
    virtual std::int32_t getBestSkillUser();
    virtual bool isSkillItemFor(const String& skill);
    virtual bool canUseSkillOn(const String& skill);
    virtual bool canBeUsedBy(EntityHandle user, EntityHandle target);
    virtual bool isGeneral();
    virtual bool isRecruitMaster();
    virtual bool isQuarterMaster();
    virtual bool canBarter();
    virtual bool bartersInScrip();
    virtual bool canGamble();
    virtual std::int32_t getRepairAmount();
    virtual float scaleKnockDown(float);
    virtual void wakeUp();

    // ---- Critical effects (EntityCriticals.cpp). Each effect answers code 0
    // when it took hold and may write extra damage into extra.
    virtual ActionResult injureLocation(std::int32_t location, std::int32_t& extra);
    virtual ActionResult dropHandItem(std::int32_t hand, std::int32_t& extra);
    virtual ActionResult knockOut(std::int32_t& extra);
    virtual ActionResult damageHandItem(std::int32_t hand);
    virtual ActionResult hitSelf(std::int32_t& extra);
    virtual ActionResult criticalSelf(std::int32_t& extra);
    /// The hand in use: 0 first, 1 second.
    virtual std::int32_t getCurrentHand();
    virtual void stun(float seconds);
    virtual void applyPoison(float amount);
    /// The special damage type of a weapon ("normal", "knockover", "stun", "poison", "radiation").
    virtual String getSpecialDamageType();
    /// The multiplier times the entity's chance to be knocked down.
    virtual float getKnockDownChance(float multiplier);
    virtual bool isSneaking();
    /// In a single-player game, the first squad member of player 1.
    virtual bool isMainCharacter();
    /// A roll against the named stat, at least minimum.
    virtual bool rollStat(const String& stat, std::int32_t minimum);
    /// Living tissue (not a machine or a vehicle).
    virtual bool isOrganic();
    /// Adds to the action points, kept between 0 and the maximum.
    virtual void addActionPoints(float amount);

    // ---- Actions and combat
    virtual void beginDeath(std::int32_t cause);
    virtual bool isLeftArmCrippled(bool ignoreState);
    virtual bool isRightArmCrippled(bool ignoreState);
    virtual bool isLeftLegCrippled(bool ignoreState);
    virtual bool isRightLegCrippled(bool ignoreState);
    virtual bool isBlinded(bool ignoreState);
    virtual bool isWinded(bool ignoreState);
    virtual bool isImmobile(bool ignoreState);
    virtual bool isConcussed(bool ignoreState);
    virtual bool isStunned(bool ignoreState);
    virtual bool isUnconscious();
    virtual bool isFullyBandaged();
    virtual std::int32_t findPathTo(const Vector3& position);
    virtual bool hasPath();
    virtual void stepAlongPath();
    virtual void moveTo(const Vector3& destination, std::int32_t option);
    virtual Vector3 getPosition();
    virtual EntityHandle getPathTarget();
    virtual bool canStandAt(const Vector3& position, std::int32_t);
    virtual bool canCrouchAt(const Vector3& position, std::int32_t);
    virtual bool canLieAt(const Vector3& position, std::int32_t);
    /// Whether the entity's box fits at the position with nothing else in it,
    /// and, with needFloor, rests on something; characters answer for their posture.
    virtual bool fitsAt(const Vector3& position, bool needFloor);
    virtual bool reservedPlacementTest(const Vector3& position);
    virtual bool isAlive();
    virtual bool isVisibleToEnemies();
    virtual bool isDriven();
    virtual ActionResult pickUp(EntityHandle item, std::int32_t option);
    virtual void onPickUpFrame();
    virtual ActionResult reservedAction(std::int32_t option);
    virtual HitChance canAttackEntity(EntityHandle target, std::int32_t option);
    virtual HitChance canAttackPosition(const Vector3& position, std::int32_t option);
    virtual HitChance attackEntity(EntityHandle target, std::int32_t option);
    virtual HitChance attackPosition(const Vector3& position, std::int32_t option);
    virtual void takeDamage(const CombatMessage&);
    virtual void hearCombat(const CombatMessage&);
    virtual void applyDamage(std::int32_t, std::int32_t, std::int32_t, std::int32_t, const String& cause);
    virtual void dieFrom(std::int32_t, std::int32_t, const String& cause);
    virtual void onKilled(EntityHandle killer);
    virtual void addKill(EntityHandle victim);
    virtual bool reservedFlag();
    /// An impact frame of the animation, with its three data entries.
    virtual void onSequenceEvent(const Integer3& data);
    virtual EntityHandle getActiveHandItem();
    virtual EntityHandle getInactiveHandItem();
    virtual ActionResult reload();
    virtual ActionResult reloadWith(EntityHandle ammo, std::int32_t option);
    virtual bool needsReload();
    virtual bool hasRunRecently();
    virtual void lookAround();
    virtual EntityHandle getLastAttacker();
    virtual std::int32_t getBarterValue(EntityHandle other, EntityHandle item);
    virtual std::int32_t getSellValue(EntityHandle other, EntityHandle item);
    virtual std::int32_t getMoney(std::int32_t);
    virtual ActionResult equipItem(EntityHandle item, std::int32_t slot, std::int32_t option);
    virtual ActionResult unequipItem(std::int32_t slot, std::int32_t option);
    /// Puts the item of the hand slot away into the inventory; refused there, it stays in hand.
    virtual ActionResult unequipHand(std::int32_t hand);
    virtual ActionResult armTrap(EntityHandle trap, std::int32_t option);

    // ---- Inventory
    virtual ActionResult addToInventory(EntityHandle item, std::int32_t count, std::int32_t option);
    virtual ActionResult removeFromInventory(EntityHandle item, std::int32_t count, std::int32_t option);
    virtual ActionResult dropItem(EntityHandle item, std::int32_t option);
    virtual ActionResult dropAll(std::int32_t option);
    virtual ActionResult equip(EntityHandle item, std::int32_t slot, std::int32_t option);
    virtual ActionResult giveTo(EntityHandle, EntityHandle, std::int32_t option);
    virtual ActionResult takeFrom(EntityHandle, std::int32_t option);
    virtual ActionResult stealFrom(EntityHandle, std::int32_t option);
    virtual ActionResult plantOn(EntityHandle, std::int32_t option);
    virtual ActionResult swapHands(std::int32_t option);
    virtual ActionResult transferItem(EntityHandle item, EntityHandle to, std::int32_t option);
    virtual ActionResult useItem(EntityHandle item, EntityHandle target, std::int32_t option);
    virtual ActionResult useHandItem(std::int32_t hand, std::int32_t option);
    virtual void setActiveHand(std::int32_t);
    virtual void cycleWeaponMode();
    virtual bool hasItem(EntityHandle item);
    virtual bool isSecondHandActive();
    virtual bool isFirstHandActive();
    virtual EntityHandle getHandItem(std::int32_t hand);
    virtual ActionResult onInventoryChanged(EntityHandle, std::int32_t);
    virtual bool hasItemNamed(const String& name);
    virtual bool containsItem(EntityHandle item);
    virtual bool findItemNamed(const String& name);
    virtual bool holdsItem(EntityHandle item);
    virtual bool possessesItemNamed(const String& name);
    virtual bool ownsItem(EntityHandle item);
    virtual ActionResult consumeItem(EntityHandle, std::int32_t option);
    virtual ActionResult checkItemAllowed(EntityHandle item, std::int32_t);
    virtual ActionResult checkReach(EntityHandle target, std::int32_t);
    virtual String getSizeClass();

    // ---- Attributes and condition
    virtual const Attributes& getAttributes();
    virtual const Attributes& getBaseAttributes();
    virtual const Attributes& getModifiers();
    virtual const Attributes& getEffectiveBaseAttributes();
    virtual void setAttributes(const Attributes&);
    virtual ActorStatus& getStatus();
    virtual void setStatus(const ActorStatus&);
    virtual void recalculate(std::int32_t);
    virtual void applyPeriodicRecovery(float amount);
    virtual float getActionPoints();
    virtual float getActionPointFraction();
    virtual void refillActionPoints(bool full);
    virtual bool isMale();
    virtual bool isFemale();
    virtual String getSexName();
    virtual String getRaceType();
    virtual void addModifiers(const Attributes&, float factor);
    virtual void removeModifiers(const Attributes&, float factor);
    virtual std::int32_t heal(std::int32_t, std::int32_t, std::int32_t);
    virtual bool gainExperience(std::int32_t amount);
    virtual std::int32_t getLevel();
    virtual void onLevelUp();
    virtual void onLevelDown();
    virtual std::int32_t getLevelFromExperience();
    virtual std::int32_t getExperienceReward();
    virtual void applyRadiation(std::int32_t amount);
    virtual void addRadiation(std::int32_t amount);
    /// Adds or removes overdose points.
    virtual void applyOverdose(float amount);
    virtual void healOverTime(float periods);
    virtual bool isAlwaysFriend();
    /// A consumable's effect: an ActorStatus whose entries are the amounts.
    virtual void applyConsumable(const ActorStatus& effect, float factor);
    virtual std::int32_t getHitPoints();
    virtual bool isAddicted();
    virtual bool isOverdosed();
    virtual bool isInWithdrawal();
    virtual bool isRadiated();
    virtual bool isPoisoned();
    virtual bool isOverTolerance();

    // ---- Way points and squad position
    virtual float getPauseTime();
    virtual std::int32_t getWaypointIndex();
    virtual std::int32_t getNextWaypointIndex();
    virtual String getNextWaypointList();
    virtual String getWaypointAction();
    virtual bool repeatsAction();
    virtual bool usesDirection();
    virtual void setWaypointIndex(std::int32_t);
    virtual Integer3 getWaypointPosition();
    virtual void setWaypointPosition(const Integer3&);
    virtual Vector3 getAttackDirection();
    virtual void setSquadPosition(std::int32_t);
    virtual std::int32_t getSquadPosition();
    /// The squad's first actor: leaving a mission numbers the squad from 1.
    bool isSquadLeader() { return isActor() && getSquadPosition() == 1; }
    /// Actors and items marked "Remove on Exit" stay behind when the squad leaves a mission.
    virtual bool isRemovedOnExit();

    // ---- Controller route state: a unit's move goal and whether it is on the map
    /// The goal of the unit's AI movement; (0, 0, 0) none.
    virtual Vector3 getMoveGoal();
    virtual void setMoveGoal(const Vector3& goal);
    /// Puts a withdrawn unit back into the map cells.
    virtual void deploy();
    /// Takes the unit out of the map cells until it is deployed again.
    virtual void withdraw();
    virtual bool isDeployed();
    /// The brain's answer to the actor's path running into an object; false ignores it.
    virtual bool onPathBlocked(MapObjectCore* object);
    virtual void onObjectContact(MapObjectCore* object);
    /// A vehicle drives towards the entity.
    virtual void onVehicleApproach(EntityHandle vehicle);

    // ---- Using an entity by hand (brains open doors in their way)
    /// Uses the item (0:0 for empty hands) on the target at once; the default uses nothing.
    virtual ActionResult useEntity(EntityHandle item, EntityHandle target);
    /// Of the cyborg kind: such characters change firing modes by the ammunition they use.
    virtual bool isCyborg();

    // ---- Held inventories
    virtual EntityHandleList getInventory(bool);
    virtual EntityHandle getInventoryHandle();
    virtual void setInventoryHandle(EntityHandle);
    virtual void clearInventory();
    virtual EntityHandle getBarterInventoryHandle();
    virtual void setBarterInventoryHandle(EntityHandle);
    virtual void clearQueuedActions(bool clearTarget);

    // ---- Weapons and damage sources
    virtual std::int32_t getMinDamage(EntityHandle target);
    virtual std::int32_t getMaxDamage(EntityHandle target);
    virtual void setMode(std::int32_t index);
    virtual std::int32_t getModeCount();
    virtual WeaponMode& getCurrentWeaponMode();
    virtual void cycleMode(bool backwards);
    virtual bool setTargeted(bool on);
    virtual bool isTargetedMode();
    virtual bool isTargetedShot(EntityHandle user);
    virtual bool consumeAmmo();
    virtual bool canFire();
    virtual bool dealsNormalDamage();
    virtual std::int32_t getAmmoValue();
    virtual std::int32_t getActionCost(EntityHandle user);
    virtual ActionResult loadAmmo(EntityHandle ammo, EntityHandle user);
    virtual EntityHandle unloadAmmo(EntityHandle user, bool toInventory);
    virtual String getAmmoType();
    virtual String getWeaponPerk();
    virtual float getDamageRadius();
    virtual String getImpactFX();
    virtual String getImpactSound();
    virtual String getProjectileSprite();
    virtual String getDamageBaseType();
    virtual String getDamageSpecialType();
    virtual String getAmmoVariant();
    virtual std::int32_t getAmmoCount();
    virtual std::int32_t getMagazineCapacity();
    virtual bool destroysUser();
    virtual EntityHandle findAmmo(const EntityHandleList& items);
    virtual bool canHold(EntityHandle item);
    virtual float getRangeClassDistance();
    virtual float getRange(EntityHandle);
    virtual float getMinimumRange();
    /// Action points the user spends to fire the current mode (getActionCost).
    virtual std::int32_t getUseCost(EntityHandle user);
    virtual std::int32_t getAverageDamage();
    virtual bool selectBestMode();
    virtual bool selectCheapestMode();
    virtual bool selectAffordableMode(std::int32_t points, EntityHandle user);

    // ---- Traps
    virtual bool isArmed();
    virtual std::int32_t getFrequency();
    virtual void setTrapTimer(std::int32_t, std::int32_t);
    virtual float getTimeLeft();
    virtual void setTrapCounter(std::int32_t, std::int32_t);
    virtual void detonate();
    virtual bool isLinkedToTrap();
    virtual bool canDisarm(EntityHandle);
    virtual bool setTrapLink(EntityHandle trap);
    virtual void linkTrigger(EntityHandle, EntityHandle, std::int32_t);
    virtual void disarm();

    // ---- Laying traps (EntityTraps.cpp)
    /// Arms a trap for the owner, fixed to the target; hide true also hides it.
    virtual void arm(EntityHandle owner, EntityHandle target, bool hide);

    // ---- Alarms and doors
    virtual bool canRaiseAlarm(EntityHandle);
    virtual bool isOpen();
    virtual bool isClosed();
    virtual bool isLocked();
    virtual bool canOpenFrom(const Vector3& position);
    virtual bool canCloseFrom(const Vector3& position);

    // ---- Doors worked by a user (EntityDoors.cpp)
    /// Whether the user (0:0 for a script or the sensor) may open the door now.
    virtual bool canOpenDoor(EntityHandle user);
    /// Whether the user (0:0 for a script or a timer) may close the door now.
    virtual bool canCloseDoor(EntityHandle user);

    // ---- Effects and physics
    /// Flies one projectile round of the attack; collide when something stands in the line of fire.
    virtual void launchProjectile(const CombatMessage& message, bool collide);
    virtual void startProjectile(std::int32_t option);
    virtual void spawnImpact(const WeaponMode&);
    virtual void startEffect(std::int32_t option);
    virtual void spawnConeEffect(std::int32_t option);
    virtual void onEffectFinished();
    virtual void startEffectAt(std::int32_t option);
    /// Blood (or sparks) where the message's hit struck its target.
    virtual void spawnBloodSpurt(const CombatMessage& message);
    /// A fading blood trail of the message's target; followTarget: under it, else splashed away from the attacker.
    virtual void spawnBloodTrail(const CombatMessage& message, bool followTarget);
    /// A pool under the dead entity.
    virtual void spawnBloodPool(EntityHandle entity);
    virtual void moveAlong(std::int32_t option);
    /// A physics object's flags (collide, gravity, stop on contact, an unused
    /// word, two caller bits); entities of other kinds ignore them.
    virtual void setFlags(bool collide, bool gravity, bool stopOnContact, bool unused, bool bit3, bool bit4);
    /// A physics object's motion (world units per second and per second
    /// squared); entities of other kinds ignore it.
    virtual void setMotion(const Vector3& velocity, const Vector3& acceleration, float restitution,
                           const Vector3& spin);
    virtual float getMass(std::int32_t option);
    virtual float applyKnockBack(std::int32_t option);
    virtual void onKnockBackEnd();
    virtual bool isCurrentOverlay();
    virtual void spawnOverlay(const String& sprite, const String& sequence, const Transform& frame);

    // ---- Projectiles and effects in flight: the mover and its owner (EntityProjectiles.cpp)
    /// Starts the mover as a projectile from the start toward the destination.
    virtual void startProjectile(const Transform& start, const String& sprite, const Vector3& destination, bool collide,
                                 float modifier, bool endAnimAtDest);
    /// Starts the mover as an effect playing the sequence count times (0: until removed).
    virtual void startEffect(const Transform& start, const String& sprite, const String& sequence, std::int32_t count);
    /// The owner's notice before every step of its projectile (world units).
    virtual void onProjectileStep(const Vector3& position);
    /// The owner's notice that its projectile arrived, and where.
    virtual void onProjectileArrived(const Vector3& position);

    // ---- Vehicles
    /// No seat of the vehicle holds a live occupant.
    virtual bool isVehicleEmpty();
    virtual bool isDriver(EntityHandle);
    virtual bool isGunner(EntityHandle);
    /// A vehicle's answer whether the handle rides in it (driver, gunner or a passenger seat).
    virtual bool isOccupant(EntityHandle);
    virtual EntityHandle getDriverHandle();
    /// Appends the live occupants in seat order.
    virtual void collectOccupants(EntityHandleList& list);
    /// A vehicle's exact footprint test against the entity.
    virtual bool overlapsFootprint(EntityHandle);
    virtual bool isReversing();
    /// Whether a leaving occupant may stand at the point.
    virtual bool canPlaceOccupantAt(EntityHandle occupant, const Vector3& point);
    virtual void setExitPoint(const Vector3&);

    // ---- Script state, speech, turns, persistence and end of life
    virtual bool isActivated();
    virtual void activate();
    virtual void deactivate();
    virtual void useFood(EntityHandle);
    virtual void useDrug(EntityHandle);
    virtual void useFruit(const String&);
    virtual bool isOnMap();
    virtual void collectAttached(EntityHandleList& list);
    /// A trigger quantity of this entity (type and name) in a zone.
    virtual std::int32_t getQuantity(const QuantityType& quantity, const Zone& zone);
    virtual void kill(const String& cause);
    virtual void setActive(bool);
    virtual bool isActive();
    virtual bool areScriptEventsEnabled();
    virtual void setLocked(bool);
    virtual void showStatus();
    virtual String getRandomSpeech();
    virtual String getClickSpeech();
    virtual void setRandomSpeech(const String&);
    virtual void setClickSpeech(const String&);
    virtual void executeCommand(const NetCommand&);
    virtual bool canActInTurn();
    virtual void setHavingTurn(bool);
    virtual bool isHavingTurn();
    virtual void setOverwatch(bool);
    virtual bool isOnOverwatch();
    virtual void startTurn();
    virtual void endTurn();
    virtual bool isSneakLinked();
    /// The field list as an "<esh>" block; always true.
    virtual bool writeStreamBlock(BOStream& out);
    /// The short record hashed for the multiplayer checksum; always true.
    virtual bool writeSyncState(BOStream& out);
    /// The compact binary form, read or written as the pair says.
    virtual void serialise(EntityBinaryStream& pair);
    virtual void reportError(const String& text);
    virtual ClassType& getClassType();
    virtual void destroyAndDelete(std::uint32_t flags);

    // ---- Tag name, held items, traps and effect links (EntityHeld.cpp) ----------
    /// The "Tag Name" triggers and scripts find the entity by.
    const String& getTagName() const { return tagName; }
    /// Changes the "Tag Name" and moves the entity in the World's tag index with it.
    void setTagName(const String& tag);
    /// Units of the kind held (every held item the kind merges with).
    virtual std::int32_t countMatching(EntityHandle kind);
    /// A trap's roll whether the actor finds it; a failed roll sets the trap off.
    virtual bool detectTrap(EntityHandle actor);
    /// The effect entities a consumable lays on a character while it acts.
    virtual void addEffectLink(EntityHandle effect);
    /// Erases every entry of the effect.
    virtual void removeEffectLink(EntityHandle effect);
    /// Ends, removes and erases every linked effect whose "Tag Name" is the tag.
    virtual void removeEffectLinksByName(const String& tag);

    // ---- Repair objects --------------------------------------------------------
    /// What a vehicle that needs this object for its repair takes off the repairer's chance.
    virtual std::int32_t getDifficulty();

    // ---- Brain services: what the demeanours ask of a character (EntityBrainServices.cpp)
    /// One posture step down (or up) when the body fits where it stands.
    virtual void lowerPosture(bool setStance);
    virtual void raisePosture(bool setStance);
    /// The item in the active hand can fire now.
    virtual bool canFireActiveWeapon();
    /// The worth of the best healing item carried or held; nothing is used.
    virtual float getBestHealing();
    /// Uses the best healing item on the character; its worth, 0 when none.
    virtual float useBestHealing();
    /// The character sees to its wounds with what it carries; the worth used, 0 nothing.
    virtual float tendWounds();

    // ---- Drawing, light, sight and attitude (EntitySight.cpp) -------------------
    /// The raw line of sight to another entity; the base asks the World's
    /// line-of-sight search (an actor may narrow it).
    virtual bool lineOfSightTo(EntityHandle target);
    /// The map's draw call: the entity's sprite drawn with the map's position and fade.
    void draw(Render& view, const EntityDrawRecord& record) override;
    /// The map's pick: how opaque the sprite's current frame is at the point,
    /// placed as draw places it (the point relative to the screen rectangle).
    float hitTest(Render& view, const Point& point) override;
    /// Draws the selection circle under a living character, then the sprite,
    /// lightened while hidden or fading in, or in the highlight colours.
    void render(Render& view, SpriteDrawRecord& record, bool highlight);
    /// The selection circle under the entity in the colour, lit and faded as
    /// the record says; nothing without the World's circle sprite.
    void drawSelectionCircle(Render& view, const SpriteDrawRecord& record, const ColorVector& colour);
    /// Where drawSelectionCircle draws on the map's screen (before the view
    /// placement); empty without the circle sprite.
    Rect selectionCircleRect();
    /// The light level the entity stands in, measured at most once per tick.
    float getLightLevel();
    /// 0 not seen, 1 seen, 2 not in sight but close enough to sense.
    std::int32_t testVisibility(EntityHandle target, bool senseClose, bool ignoreHidden);
    bool canSee(EntityHandle target) { return testVisibility(target, false, false) == 1; }
    /// Below 0 hostile, 0 neutral, above 0 friendly; a vehicle without a
    /// player answers for its driver.
    std::int32_t getAttitude(EntityHandle other);
    bool isHostileTo(EntityHandle other) { return getAttitude(other) < 0; }
    bool isNeutralTo(EntityHandle other) { return getAttitude(other) == 0; }
    bool isFriendlyTo(EntityHandle other) { return getAttitude(other) > 0; }
    /// The floor tile's type byte under the entity; -1 without one.
    std::int32_t getFloorType();
    /// Where getLightLevel measures light: the World's light index unless a
    /// test puts another source in.
    static float (*lightIndexSource)(Entity& entity);

    // ---- Fields and forms (EntityFields.cpp) -----------------------------------
    void describeFields(EntityStream& stream) override;
    const Entity* streamedEntity() const override { return this; }
    /// serialise from the stream; true when the stream stayed sound.
    bool readBinary(BIStream& in);
    /// serialise into the stream; true when the stream stayed sound.
    bool writeBinary(BOStream& out, bool unnumbered);
    /// The field values alone (the World's checksum collection).
    bool writeFieldValues(BOStream& out);
    /// A new registered entity of the same class with the same fields; 0:0 on failure.
    EntityHandle duplicate();
    /// Applies the entity's own template file over it (EntityFiles.cpp).
    void loadTemplate();

    // ---- State -----------------------------------------------------------------
    // Idle tick
    /// True when update would do nothing: an empty schedule and the update of
    /// `plain` (an instance of Entity itself), not an override (EntitySchedule.cpp).
    bool isIdleWithPlainUpdate(const Entity& plain) const;

    // The fields every tick reads come last, next to those of the derived
    // classes that are read as often (see the end of the class).
    /// The number under which the entity was written in the current numbered
    /// save; -1 none (World::beginStreamNumbering clears it).
    std::int32_t saveNumber = -1;
    /// Set while a template was applied to the entity.
    bool templateApplied = false;
    /// "Trap": the trap or trigger this entity is linked to.
    EntityHandle trapLink;
    EntityHandle overlay;
    /// "seed": the running sum behind getRandom.
    std::int32_t seed = 0;
    std::int32_t gsid = 0;
    bool xpflag = false;
    /// The selection as the tick reads it ("Selected"): set only by the
    /// frames' selection blocks, turn starts, deaths and loads, so every
    /// machine and a replay agree. The interface's own mark is kMarked.
    bool tickSelected = false;
    bool reachable = false;
    /// Set while remove runs, so attachment cycles end.
    bool removing = false;
    bool broken = false;
    String className{initialText(InitialClassName)};
    String customName;
    String displayName{initialText(InitialDisplayName)};
    String tagName;
    String entPath;
    /// Debug messages, each followed by "\n".
    String debugText;
    /// The light cache of the entity's drawing: tick and level.
    std::int32_t lightCacheTick = -1;
    float lightLevel = 1.0f;
    std::uint8_t renderFlags = 0;

protected:
    /// Keeps the World's table copy of the position in step with every write;
    /// final, so no entity class can move without the copy following.
    void positionChanged() final;

    enum InitialText { InitialClassName, InitialDisplayName, InitialItemType };
    /// The texts a new entity starts with, shared by all: making one allocates none.
    static const String& initialText(InitialText which);
    /// The shared records the base answers when a class has none of its own;
    /// callers only read them.
    static Attributes& defaultAttributes();
    static ActorStatus& defaultStatus();
    static WeaponMode& defaultWeaponMode();
    static Stats& defaultStats();
    /// The message line of print and appendDebugText.
    String messageLine(const String& message) const;

private:
    /// What a setSequenceVariant that set a sequence found: its texts, the
    /// sprite and its names as they were, and the name that was set. The same
    /// texts on the same names set the same name again without the tries. The
    /// entity keeps its last one; a small table of recent ones, shared by all
    /// entities, holds the same records.
    struct VariantMemo {
        const Sprite* sprite = nullptr;
        std::uint64_t namesStamp = 0;
        String base;
        String part;
        String suffix1;
        String suffix2;
        String name;
    };
    VariantMemo variantMemo_;
    bool beingRestored_ = false;

public:
    // ---- State read on every tick --------------------------------------------
    String itemType{initialText(InitialItemType)};
    /// {serial of the table slot, table index}; recomputed by initDefaults.
    EntityHandle ownHandle;
    /// "Attached": removed together with this entity.
    EntityHandle attached;
    /// "Vehicle": the vehicle the entity is in.
    EntityHandle vehicle;
    /// "doFadeDest": deferred removal requested; update removes the entity
    /// once the map no longer shows it.
    ScheduleField<bool> doFadeDest{this, false};
    /// "Next Engine Think": the World's nextTickTime at which think runs; 0 none.
    ScheduleField<float> nextEngineThink{this, 0.0f};
    /// "NextGameThink": the World's gameClock (ms) from which onTimer runs every tick; 0 none.
    ScheduleField<std::int64_t> nextGameThink{this, 0};
};
