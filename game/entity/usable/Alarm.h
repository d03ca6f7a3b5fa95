#pragma once
// An alarm bell or siren that belongs to a player ("Player Index"). A
// character friendly to that player sets it off and the player's controller
// calls its members to react; a hostile character breaks it instead.
// Computer units ask canRaiseAlarm before running to one; triggers switch it
// with setActive.

#include <cstdint>

#include "game/entity/usable/Usable.h"

class Alarm : public Usable {
public:
    class ClassTypeAlarm : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static constexpr std::int32_t kBinaryVersion = 1;

    static ClassTypeAlarm& classType();
    static Alarm* createUnregistered();
    static Alarm* createRegistered();

    Alarm();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    bool isAlarm() override { return true; }
    /// A use: a friend or a neutral sets it off, a foe breaks it.
    ActionResult getDefaultAction(EntityHandle user, std::int32_t option) override;
    /// Idle, intact, and its player regards the other's player as friendly.
    bool canRaiseAlarm(EntityHandle other) override;
    void setActive(bool on) override;
    bool isActive() override { return activated; }
    void serialise(EntityBinaryStream& pair) override;
    void describeFields(EntityStream& stream) override;

    /// "Activated": the alarm is ringing.
    bool activated = false;

private:
    /// Tells the controller of the alarm's player; nobody when the index names no player.
    void ring();
};
