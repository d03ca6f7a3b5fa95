/*
 * Carries out the actions that change variables, control named timers and let time pass. Each
 * describeFields declares the common action fields before its own, and start does the work once.
 * All but the wait keep the inherited isFinished, so they finish at their first poll, even when a
 * missing World or an empty name made start do nothing.
 */
#include "script/VariableActions.h"

#include <cstdio>

#include "game/entity/EntityStream.h"
#include "game/entity/QualifiedNumber.h"
#include "game/world/CampaignServices.h"
#include "game/world/World.h"
#include "script/TriggerClock.h"

namespace {

using triggerclock::worldSeconds;

const char* direction(bool descending) { return descending ? "descending" : "ascending"; }

// With the default ending, a timer named A gives "Stop Timer 'A'"; callers that add a direction
// pass their own closing quote.
String nameBetween(const char* before, const String& name, const char* after = "'") {
    return String(before) + name + after;
}

}  // namespace

// ---- Set Variable -----------------------------------------------------------------------

void ActionSetVariable::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferBool("Campaign", campaign, false, KindBool, 2);
    stream.transferText("Variable", variable, "", 2);
    stream.transferText("Value", value, "", 2);
}

String ActionSetVariable::getDescription() {
    return String(campaign ? "Set campaign variable '" : "Set mission variable '") + variable + "' to '" + value + "'";
}

void ActionSetVariable::start() {
    if (variable.empty() || theWorld == nullptr) return;
    // The campaign's set can be null, and then the value is dropped. A campaign variable still
    // needs a World, because the check above comes first.
    VariableSet* target = campaign ? CampaignServices::get().variables() : &theWorld->variables;
    if (target != nullptr) target->set(variable, value);
}

// ---- Timers -------------------------------------------------------------------------------

void ActionSetTimer::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferSetModifier("", duration, StatModifier{}, 2);
    stream.transferText("to Timer", timer, "", 2);
    stream.transferBool("Decending", descending, true, KindBool, 2);
}

String ActionSetTimer::getDescription() {
    return duration.toString() + nameBetween(" to Timer '", timer, "' and set ") + direction(descending);
}

void ActionSetTimer::start() {
    if (timer.empty() || theWorld == nullptr) return;
    // Only the two bounds are passed on: with 30 and 60 the timer gets a whole number of seconds
    // between them.
    const QualifiedNumber bounds{QualifiedNumber::LessThan, duration.low, duration.high};
    theWorld->timers.start(timer, rollQualifiedNumber(bounds), descending);
}

void ActionStopTimer::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferText("Timer", timer, "", 2);
    stream.transferBool("Stop", stop, true, KindBool, 2);
    stream.transferBool("Decending", descending, true, KindBool, 2);
}

String ActionStopTimer::getDescription() {
    if (stop) return nameBetween("Stop Timer '", timer);
    return nameBetween("Start Timer '", timer, "' ") + direction(descending);
}

void ActionStopTimer::start() {
    if (timer.empty() || theWorld == nullptr) return;
    if (stop) {
        theWorld->timers.stop(timer);
    } else {
        // The direction comes from this action's own field, not from the action that first set the
        // timer.
        theWorld->timers.resume(timer, descending ? 1 : 0);
    }
}

void ActionShowTimer::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferText("Timer", timer, "", 2);
    stream.transferBool("Show", show, false, KindBool, 2);
}

String ActionShowTimer::getDescription() { return nameBetween(show ? "Show Timer '" : "Hide Timer '", timer); }

void ActionShowTimer::start() {
    if (timer.empty() || theWorld == nullptr) return;
    theWorld->timers.showTimer(timer, show);
}

// ---- Wait -----------------------------------------------------------------------------------

void ActionWait::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferInt("Duration (secs)", duration, 0, KindInt, 2);
    // Stored so that a wait saved half-way keeps its original end time; started is stored too, so
    // start does not compute a new one.
    stream.transferFloat("Expire", expiry, 0.0f, KindFloat, 0);
}

String ActionWait::getDescription() {
    char text[48];
    std::snprintf(text, sizeof text, "Wait %d seconds", static_cast<int>(duration));
    return String(text);
}

// Fixed once: 5 seconds begun at 100.0 expire at 105.0. Polls are at least a second apart, so the
// action ends at the first poll after that, often a little late.
void ActionWait::start() { expiry = worldSeconds() + static_cast<float>(duration); }

// Strictly later, so a poll at exactly 105.0 still waits. A duration of 0 ends at the first poll,
// which step makes only after the clock has moved.
bool ActionWait::isFinished() { return worldSeconds() > expiry; }
