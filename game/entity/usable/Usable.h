#pragma once
// The base of the map objects a character uses: doors, containers, alarms,
// switches and power nodes. It holds the one flag they all store and the
// rules they share: how a use is answered, and how keys and lock picks open
// and close locks.
//
// A use arrives as getDefaultAction(user, option) and a skill as
// applySkill(user, skill, option). The option carries the second entity of
// the use, the switch that relays it or the key used on the object, as the
// handle's stored 32-bit form (Entity::handleOption / optionHandle). 0, or
// the object's own handle (a use with empty hands names its target), means
// no second entity.
//
// Result codes of the family: 0 done (the reason, if any, is information),
// 1 refused (the reason says why), 32 the skill does not apply, 64 nothing to
// do, 128 the user is no character, 256 out of reach. The value carries
// experience for the user.

#include <cstdint>

#include "game/entity/Entity.h"

class Usable : public Entity {
public:
    class ClassTypeUsable : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static constexpr std::int32_t kBinaryVersion = 1;
    // Result codes.
    static constexpr std::int32_t kDone = 0;
    static constexpr std::int32_t kRefused = 1;
    static constexpr std::int32_t kNotApplicable = 32;
    static constexpr std::int32_t kNothingToDo = 64;
    static constexpr std::int32_t kNotACharacter = 128;
    static constexpr std::int32_t kOutOfReach = 256;

    static ClassTypeUsable& classType();
    static Usable* createUnregistered();
    static Usable* createRegistered();

    Usable();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    bool isUsable() override { return true; }
    /// A use or skill action in progress on the object stays valid whoever performs it.
    bool canBeUsedBy(EntityHandle, EntityHandle) override { return true; }
    void serialise(EntityBinaryStream& pair) override;
    void describeFields(EntityStream& stream) override;

    /// The second entity a use or skill option names; 0:0 for none.
    EntityHandle secondOf(std::int32_t option) const;
    /// The result every use starts from: code 0, the object as subject.
    ActionResult freshResult() const;

    /// The outcome of a lock pick: what the object is to become.
    struct PickOutcome {
        ActionResult result;
        /// The lock opened (it was locked) or closed (it was not).
        bool picked = false;
        /// The roll's margin (chance less the roll).
        std::int32_t margin = 0;
    };
    /// Picks the object's lock: the user's "lockpick" skill less the lock's
    /// difficulty, rolled once. The object applies the outcome itself.
    PickOutcome pickLock(EntityHandle user, bool lockable, bool locked, std::int32_t difficulty);
    /// The experience of a success: nothing the first time (the flag is set
    /// then), max(15, min(award, 150)) every later time.
    void awardExperience(ActionResult& result, std::int32_t award);

    /// "Is Reuseable": stored and edited; nothing in the family reads it.
    bool isReuseable = true;

protected:
    /// Reads or writes the class version; false when the rest is not to be
    /// transferred (nothing to do, a failed stream or another version).
    static bool streamVersion(EntityBinaryStream& pair, std::int32_t version);
};
