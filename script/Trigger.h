#pragma once
// One mission trigger: a name, conditions that must all hold and actions run
// in order, each taking as many ticks as it needs; with its timing state and
// its "<Trigger>" record.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/string/String.h"

class BIStream;
class BOStream;
class TriggerProperty;

/// What makes a trigger test its conditions.
enum TriggerEvent : std::int32_t {
    TriggerEventTick = 1,
    TriggerEventSkillUse = 2,
    TriggerEventSpeech = 4,
    TriggerEventRightClickOnTab = 8,
};

class Trigger {
public:
    static constexpr std::int32_t kVersion = 4;
    /// The most properties one stored list may claim.
    static constexpr std::uint32_t kMaxProperties = 1u << 16;

    Trigger();
    ~Trigger();
    Trigger(const Trigger&) = delete;
    Trigger& operator=(const Trigger&) = delete;

    /// Back to the defaults, every property deleted; the forced fire and the count stay.
    void reset();
    /// The per-tick evaluation; false when the trigger has finished for good.
    bool update();
    /// The evaluation when one of its events fires; false when finished for good.
    bool updateOnEvent();
    void resetActions();
    /// False without conditions; otherwise stops at the first that fails.
    bool allConditionsTrue();
    void computeEventMask();

    /// Sorted into the actions or the conditions by isAction; the trigger owns it.
    void addProperty(TriggerProperty* property);
    /// Unlinks it without deleting it; the caller owns it afterwards.
    void removeProperty(TriggerProperty* property);
    std::vector<TriggerProperty*> getActions() const;
    std::vector<TriggerProperty*> getConditions() const;
    /// Reverses the entries from position a through b.
    void reverseActions(std::int32_t a, std::int32_t b);
    void reverseConditions(std::int32_t a, std::int32_t b);

    const String& getName() const { return name; }
    void setName(const String& value) { name = value; }
    float getCheckInterval() const { return checkInterval; }
    void setCheckInterval(float seconds) { checkInterval = seconds; }
    bool isRepeating() const { return repeat; }
    void setRepeating(bool on) { repeat = on; }

    /// "<Trigger>" of any version; properties of unknown classes are skipped.
    bool read(BIStream& in);
    /// Version 4: the actions first, then the conditions.
    bool write(BOStream& out);
    /// A deep copy through the stored form; null when either step fails.
    Trigger* clone();
    bool hasMapRestartAction() const;

    String name;
    float checkInterval = 1.0f;
    float nextCheckTime = 0.0f;
    bool repeat = false;
    std::vector<std::unique_ptr<TriggerProperty>> actions;
    std::vector<std::unique_ptr<TriggerProperty>> conditions;
    bool active = false;
    std::int32_t eventMask = 0;
    bool forceFire = false;
    std::int32_t fireCount = 0;
};
