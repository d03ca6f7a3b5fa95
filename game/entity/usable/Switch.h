#pragma once
// Switches: levers, buttons, consoles and terminals that work whatever shares
// their tag. A use toggles the switch, plays its opening or closing
// animation and sound, and passes the use on to every other entity with the
// same "Tag Name" (key items aside), naming the switch as the second entity.
// A switch may ask for a key (an item with the key tag, carried or worn) and
// may mark its user as the World's brain-extraction subject.
//
// A science switch works only through the science skill: a skill roll
// against its difficulty decides whether the switch use happens. It shows
// "default" while on and "off" while off, and breaks ("Death").
//
// Sound sets ("Sound Type", stored in the item type). A set is the prefix of
// its files "sound/game/<set>Open.wav" (switched on) and "<set>Close.wav"
// (switched off); "terminalAccess" plays "...Granted.wav" and
// "...Denied.wav" instead; "none" (the default) and an empty type are silent.
//
//   none               silent
//   terminalAccess     an access terminal: granted / denied chimes
//   switchLever        a heavy wall lever (its files ship with the game)
//   switchButton       a push button
//   consoleBeep        a control console
//   machineHum         a machine spinning up and down
//   generatorStart     a generator starting and stopping
//   pumpValve          a pump valve
//   relayClick         a relay bank
//   computerBank       a computer bank
//   fanMotor           a fan motor
//   hydraulicPress     a hydraulic press
//   elevatorPanel      an elevator panel
//   alarmPanel         an alarm panel
//   forceFieldControl  a force-field control

#include <cstdint>
#include <vector>

#include "game/entity/usable/Usable.h"

class Actor;

class Switch : public Usable {
public:
    class ClassTypeSwitch : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static constexpr std::int32_t kBinaryVersion = 1;
    // Sound events.
    static constexpr std::int32_t kSwitchedOn = 0;
    static constexpr std::int32_t kSwitchedOff = 1;
    static constexpr const char* kTerminalAccess = "terminalAccess";

    static ClassTypeSwitch& classType();
    static Switch* createUnregistered();
    static Switch* createRegistered();
    /// The 15 names an editor offers: "none" first, then the fourteen sets above.
    static const std::vector<String>& soundTypes();

    Switch();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void onExpired() override;
    void onSequenceFinished() override;
    void think() override;
    void playSoundEvent(std::int32_t event) override;
    bool isSwitch() override { return true; }
    /// A use: toggles the switch and uses everything sharing its tag.
    ActionResult getDefaultAction(EntityHandle user, std::int32_t option) override;
    bool isActive() override { return on; }
    void serialise(EntityBinaryStream& pair) override;
    void describeFields(EntityStream& stream) override;

    /// The set of the switch's sounds ("Sound Type").
    String soundType() const { return itemType; }
    void setSoundType(const String& type) { itemType = type; }

    bool on = false;
    /// The tag of the key a user must carry or wear; empty: none needed.
    String keyTagName;
    bool brainExtractor = false;

protected:
    /// The switch use proper, without the science switch's own steps.
    ActionResult useSwitch(EntityHandle user);
    /// The refusals every switch use starts with (passed back, no character,
    /// out of reach, no tag): the character, or null with the code set.
    Actor* admitUser(EntityHandle user, ActionResult& result);
    /// The sequence a transfer leaves the switch in.
    virtual void showState();
    /// Reads or writes the switch record (the version and the usable record first).
    void serialiseSwitch(EntityBinaryStream& pair);
    void describeSwitchFields(EntityStream& stream);

    /// Set while the switch passes a use on: a switch sharing the tag that
    /// passes it back finds nothing to do, so each toggles once.
    bool relaying = false;
};

class ScienceSwitch : public Switch {
public:
    class ClassTypeScienceSwitch : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static constexpr std::int32_t kBinaryVersion = 1;

    static ClassTypeScienceSwitch& classType();
    static ScienceSwitch* createUnregistered();
    static ScienceSwitch* createRegistered();

    ScienceSwitch();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void onExpired() override;
    void onSequenceFinished() override {}
    ActionResult getDefaultAction(EntityHandle user, std::int32_t option) override;
    ActionResult applySkill(EntityHandle user, const String& skill, std::int32_t option) override;
    bool canUseSkillOn(const String& skill) override { return isAlive() && skill == "science"; }
    /// Alive while it shows "off" or "default".
    bool isAlive() override;
    void kill(const String& cause) override;
    void setActive(bool value) override;
    void serialise(EntityBinaryStream& pair) override;
    void describeFields(EntityStream& stream) override;

    /// Subtracted from the user's science skill.
    std::int32_t scienceDifficulty = 0;
    /// Set only while the science skill is being applied.
    bool scienceApplied = false;

protected:
    void showState() override;

private:
    void removeOverlay();
};
