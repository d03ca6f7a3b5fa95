/*
 * Evaluates one trigger: its conditions decide when it becomes active, and from then on its
 * actions are stepped in list order, pass after pass, until they all report finished. The tick
 * path and the event path share the active flag, so a trigger started by an event is carried on by
 * later ticks. A false result from either path tells the manager that the trigger is done. The
 * stored form carries the timing and the active flag but not the event mask, which is worked out
 * again from the condition names.
 */
#include "script/Trigger.h"

#include <algorithm>

#include "common/TriggerActionState.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"
#include "game/viewer/InGameWindow.h"
#include "game/world/World.h"
#include "script/TriggerClock.h"
#include "script/TriggerManager.h"
#include "script/TriggerProperty.h"

namespace {

/// A class name's length and the smallest "<esh>" block with its record count.
constexpr std::uint64_t kSmallestProperty = 4 + 8 + 4;

using triggerclock::worldSeconds;

// Set when the World's manager is cleared or reset during a pass. After a clear the running
// trigger itself may be gone, so callers return at once without touching a member.
bool aborted() { return theWorld != nullptr && theWorld->triggers.aborted; }

/// The player reads a dialogue or a text pop-up: tick passes hold their
/// triggers. Not in a multiplayer game or a replay, where only one machine
/// would see the window.
bool playerIsReading() {
    if (theWorld == nullptr || theWorld->handler == nullptr) return false;
    if (theWorld->multiplayer != 0 || theWorld->replaying) return false;
    const InGameWindow* main = theWorld->handler->inGameWindow();
    return main != nullptr && (main->speechOpen() || theWorld->triggers.popupOpenAtPassStart);
}

// Reads one counted list. A count that fails the limits marks the stream as failed, so whatever
// reads next stops too. A null property is skipped and the loop goes on with the next record.
bool readProperties(BIStream& in, Trigger& trigger) {
    std::uint32_t count = 0;
    in.readUInt(count);
    if (in.failed() || !streamlimits::countFits(in, count, kSmallestProperty, Trigger::kMaxProperties)) {
        in.setState(Stream::kFail);
        return false;
    }
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        if (TriggerProperty* property = readTriggerProperty(in)) trigger.addProperty(property);
    }
    return !in.failed();
}

// Both ends are inclusive and may come in either order: 3 and 1 reverse positions 1 to 3. After
// the swap, testing the lower end against zero and the upper against the size covers both, and an
// empty list always returns here.
void reverseRange(std::vector<std::unique_ptr<TriggerProperty>>& list, std::int32_t a, std::int32_t b) {
    if (a > b) std::swap(a, b);
    if (a < 0 || static_cast<std::size_t>(b) >= list.size()) return;
    std::reverse(list.begin() + a, list.begin() + b + 1);
}

std::vector<TriggerProperty*> pointersOf(const std::vector<std::unique_ptr<TriggerProperty>>& list) {
    std::vector<TriggerProperty*> out;
    out.reserve(list.size());
    for (const auto& p : list) out.push_back(p.get());
    return out;
}

}  // namespace

Trigger::Trigger() { reset(); }

// Defined here because the header only forward-declares TriggerProperty, and the unique_ptr lists
// need the complete type to delete their entries.
Trigger::~Trigger() = default;

void Trigger::reset() {
    name = "description";
    checkInterval = 1.0f;
    nextCheckTime = 0.0f;
    active = false;
    repeat = false;
    eventMask = 0;
    actions.clear();
    conditions.clear();
}

bool Trigger::update() {
    // A one-shot trigger that has finished can still be listed, since the manager's tick pass
    // keeps it in multiplayer. It is passed over here instead of running again.
    if (!repeat && fireCount > 0) return true;
    // Only the start depends on the tick bit and the clock; an active trigger skips this block and
    // goes on with its actions. With an interval of 1.0, a test at 5.2 seconds puts the next one
    // after 6.2, whether or not the conditions held.
    if ((eventMask & TriggerEventTick) != 0 && nextCheckTime < worldSeconds() && !active) {
        nextCheckTime = worldSeconds() + checkInterval;
        if (forceFire || allConditionsTrue()) active = true;
    }
    if (!active) return true;
    bool allFinished = true;
    // By index, and nothing of the trigger is touched once an action has cleared the list.
    for (std::size_t i = 0; i < actions.size(); ++i) {
        // Each pass starts again from the first action, so actions that already reported finished
        // are stepped again until the last one is done.
        TriggerProperty* action = actions[i].get();
        if (!action->step()) allFinished = false;
        // This test must come first after the step: the action may have cleared the manager's
        // list, and then neither the action nor this trigger can be used.
        if (aborted()) return true;
        if (playerIsReading()) return true;
        // An action that blocks ends the pass here, and those behind it wait for a later one. One
        // that allows the next may itself be unfinished, which is why allFinished is kept
        // separately.
        if (!action->allowsNext()) return true;
    }
    if (!allFinished) return true;
    ++fireCount;
    forceFire = false;
    if (!repeat) return false;
    resetActions();
    return true;
}

// Neither the check interval nor forceFire plays a part here, and an open dialogue does not hold
// the actions. A trigger already active skips its conditions and continues its actions.
bool Trigger::updateOnEvent() {
    if (!active) {
        if (!allConditionsTrue()) return true;
        active = true;
    }
    bool allFinished = true;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        TriggerProperty* action = actions[i].get();
        if (!action->step()) allFinished = false;
        if (aborted()) return true;
        if (!action->allowsNext()) return true;
    }
    if (!allFinished) return true;
    if (!repeat) return false;
    // resetActions sets the count to zero, so it is saved first and written back one higher.
    const std::int32_t fired = fireCount;
    resetActions();
    fireCount = fired + 1;
    return true;
}

void Trigger::resetActions() {
    active = false;
    fireCount = 0;
    for (const auto& action : actions) action->reset();
}

bool Trigger::allConditionsTrue() {
    // A trigger without conditions therefore never starts by testing them; it needs forceFire on a
    // tick or an active flag set from outside, as the manager does for its death trigger.
    if (conditions.empty()) return false;
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        if (!conditions[i]->test()) return false;
    }
    return true;
}

// Event bits add up: a speech and a skill condition give 4 | 2 = 6. The tick bit is set only when
// no event condition exists, so a trigger with one is not started by ticks. Call this again after
// the conditions change.
void Trigger::computeEventMask() {
    eventMask = 0;
    for (const auto& condition : conditions) {
        const String kind = condition->getName();
        if (kind == "Skill Use Occured") eventMask |= TriggerEventSkillUse;
        if (kind == "Speech Occured") eventMask |= TriggerEventSpeech;
        if (kind == "Right Click on Tab") eventMask |= TriggerEventRightClickOnTab;
    }
    if (eventMask == 0) eventMask = TriggerEventTick;
}

void Trigger::addProperty(TriggerProperty* property) {
    if (property == nullptr) return;
    if (property->isAction()) {
        actions.emplace_back(property);
    } else {
        conditions.emplace_back(property);
    }
}

void Trigger::removeProperty(TriggerProperty* property) {
    for (auto* list : {&actions, &conditions}) {
        for (auto it = list->begin(); it != list->end();) {
            if (it->get() == property) {
                (void)it->release();
                it = list->erase(it);
            } else {
                ++it;
            }
        }
    }
}

std::vector<TriggerProperty*> Trigger::getActions() const { return pointersOf(actions); }

std::vector<TriggerProperty*> Trigger::getConditions() const { return pointersOf(conditions); }

void Trigger::reverseActions(std::int32_t a, std::int32_t b) { reverseRange(actions, a, b); }

void Trigger::reverseConditions(std::int32_t a, std::int32_t b) { reverseRange(conditions, a, b); }

bool Trigger::read(BIStream& in) {
    reset();
    StreamHeader header;
    header.read(in);
    if (header.tag != "<Trigger>") return false;
    in.readString(name);
    in.readFloat(checkInterval);
    in.readFloat(nextCheckTime);
    std::uint8_t byte = 0;
    in.readByte(byte);
    active = byte != 0;
    repeat = false;
    // The repeat byte exists from version 2 on, and version 3 alone has an extra string, which
    // must be consumed to keep the lists aligned.
    if (header.version >= 2) {
        in.readByte(byte);
        repeat = byte != 0;
    }
    if (header.version == 3) {
        String discarded;
        in.readString(discarded);
    }
    forceFire = false;
    // The order of the two lists does not matter, because addProperty sorts each entry by its
    // kind. If the first list fails, the second is not read.
    const bool ok = readProperties(in, *this) && readProperties(in, *this);
    computeEventMask();
    return ok && !in.failed();
}

bool Trigger::write(BOStream& out) {
    computeEventMask();
    StreamHeader(String("<Trigger>"), kVersion).write(out);
    out.writeString(name);
    out.writeFloat(checkInterval);
    out.writeFloat(nextCheckTime);
    out.writeByte(active ? 1 : 0);
    out.writeByte(repeat ? 1 : 0);
    out.writeUInt(static_cast<std::uint32_t>(actions.size()));
    for (const auto& action : actions) writeTriggerProperty(out, *action);
    out.writeUInt(static_cast<std::uint32_t>(conditions.size()));
    for (const auto& condition : conditions) writeTriggerProperty(out, *condition);
    return !out.failed();
}

// The copy takes over the timing and the active flag, but starts with no forced fire and a count
// of zero. The caller owns the result.
Trigger* Trigger::clone() {
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        if (!write(out)) return nullptr;
    }
    // The writing stream has gone out of scope by now; the file is rewound so that reading starts
    // at the header.
    file->seek(0);
    BIStream in(true, file.get());
    auto copy = std::make_unique<Trigger>();
    if (!copy->read(in)) return nullptr;
    return copy.release();
}

bool Trigger::hasMapRestartAction() const {
    return std::any_of(actions.begin(), actions.end(),
                       [](const auto& action) { return action->getName() == "Multiplayer Map Restart"; });
}
