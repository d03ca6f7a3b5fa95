#pragma once
// A door: opens and closes through the sprite sequences of its states,
// blocks movement and the path planner while closed, and may be locked (by a
// key with its tag or by lock picking), open for passers-by (sensor), close
// by itself (auto-close), drop what stands on it (trap door), cut through
// what stands in it as it closes (laser door) and break in explosions.
//
// States: "Closed", "Opening", "Opened", "Closing", "Death". Opening and
// closing take effect at once; the sequence only shows them. A door whose
// sprite has no sequence for a moving state finishes the move at once.
//
// Sounds (files "sound/game/<name>.wav", played at the door, distance preset
// 6): a state change plays <set>Open, <set>Close or <set>Destroy under the
// door's own voice key (EntitySoundKeys.h); lock sounds play under key 0 so
// that they never cut the door's own sound off. The sets are soundSets().

#include <cstdint>
#include <vector>

#include "engine/map/Box3.h"
#include "game/entity/usable/Usable.h"

class Door : public Usable {
public:
    class ClassTypeDoor : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static constexpr std::int32_t kBinaryVersion = 1;
    /// The sound event of a change of the state sequence.
    static constexpr std::int32_t kStateSound = -44;
    // Lock sound events.
    static constexpr std::int32_t kLockRattle = 0;
    static constexpr std::int32_t kLockUnlocked = 1;
    static constexpr std::int32_t kLockPicked = 2;
    static constexpr std::int32_t kElectronicPick = 3;

    static ClassTypeDoor& classType();
    static Door* createUnregistered();
    static Door* createRegistered();
    /// The 21 sound sets an editor offers, the default first. Each is the
    /// prefix of the set's files under "sound/game/".
    static const std::vector<String>& soundSets();
    /// The set with the electronic lock sounds; stored, never offered.
    static const char* const kPowerDoorSounds;

    Door();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void start() override;
    void onSequenceFinished() override;
    void think() override;
    void onTimer() override;
    void playSoundEvent(std::int32_t event) override;
    bool isUsable() override { return !trapDoor; }
    bool isDoor() override { return true; }
    bool isTrapDoor() override { return trapDoor; }
    /// A use: option is the second entity (see Usable.h).
    ActionResult getDefaultAction(EntityHandle user, std::int32_t option) override;
    /// The state name.
    String getCurrentAction() override { return stateName; }
    ActionResult applySkill(EntityHandle user, const String& skill, std::int32_t option) override;
    bool canUseSkillOn(const String& skill) override { return skill == "lockpick" && !laserDoor; }
    void takeDamage(const CombatMessage& hit) override;
    bool isOpen() override { return open; }
    bool isClosed() override { return !open; }
    bool isLocked() override { return locked; }
    bool canOpenDoor(EntityHandle user) override;
    bool canCloseDoor(EntityHandle user) override;
    void setActive(bool on) override;
    bool isActive() override { return passable; }
    /// Locks only when "Is Lockable" is set; false always unlocks.
    void setLocked(bool on) override;
    void serialise(EntityBinaryStream& pair) override;
    void describeFields(EntityStream& stream) override;

    /// Stores a known state, shows its sequence and plays its sound; other names are ignored.
    virtual void setState(const String& state);
    /// The door stops blocking; a trap door drops what stands on it.
    virtual void onOpened();
    /// The door blocks again; always false.
    virtual bool onClosed();
    /// A sensor door's look for the nearest living unit.
    void updateSensor();

    // Stored fields.
    bool open = false;
    bool openOutwards = false;
    bool locked = false;
    bool lockable = false;
    /// Lock difficulty for lock picking; 0 cannot be picked.
    std::int32_t chanceToUnlock = 0;
    bool autoClose = false;
    /// Seconds an auto-close door stays open.
    std::int32_t timeOpen = 10;
    bool canBreak = false;
    String soundType;
    bool sensorOpen = false;
    /// World units.
    float sensorRange = 3.0f;
    bool trapDoor = false;
    bool laserDoor = false;

    // Rebuilt by start; a saved game carries them.
    String stateName;
    bool passable = false;
    /// World time (s) of the sensor's next look.
    float sensorNextCheck = 1.0f;
    /// Set when a saved game brought a state back, so start resumes it.
    bool resumeState = false;

private:
    void openNow();
    void closeNow();
    void dropWhatStandsOnTop();
    void playDoorSound(std::int32_t key, const String& name);
    /// The handles of the entities a search over the box meets, the door aside.
    std::vector<EntityHandle> entitiesIn(const Box3& box, bool& tilesFound);
};

/// A registered physics object that carries the object as it falls; 0:0 when
/// none could be made. Physics objects come with their own class: until one
/// named "Physics" is registered nothing is made.
EntityHandle createFallCarrier(EntityHandle object);
