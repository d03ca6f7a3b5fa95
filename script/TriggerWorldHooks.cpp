/*
 * Gives the World a table of functions through which it creates, updates, stores and destroys its
 * TriggerManager. Most entries forward straight to one call; forcedPlaces and forcePlaces
 * translate between forced triggers and their positions in the list. A static initialiser installs
 * the table.
 */
#include <vector>

#include "game/world/WorldTriggerHooks.h"
#include "script/TriggerManager.h"
#include "script/TriggerProperty.h"

namespace {

WorldTriggerHooks scriptWorldTriggerHooks() {
    WorldTriggerHooks h;
    h.make = [] { return new TriggerManager(); };
    h.destroy = [](TriggerManager* triggers) { delete triggers; };
    h.registerProperties = registerTriggerProperties;
    h.update = [](TriggerManager& triggers) { triggers.update(); };
    h.clear = [](TriggerManager& triggers) { triggers.clear(); };
    h.resetAll = [](TriggerManager& triggers) { triggers.resetAll(); };
    h.beforeFirstTick = [](TriggerManager& triggers, bool resuming) { triggers.beforeFirstTick(resuming); };
    h.fireSpeechEvent = [](TriggerManager& triggers, const String& event) { triggers.fireSpeechEvent(event); };
    h.fireSkillUseEvent = [](TriggerManager& triggers, EntityHandle user, EntityHandle target, const String& skill) {
        triggers.fireSkillUseEvent(user, target, skill);
    };
    h.fireRightClickOnTabEvent = [](TriggerManager& triggers, EntityHandle member) {
        triggers.fireRightClickOnTabEvent(member);
    };
    h.read = [](TriggerManager& triggers, BIStream& in) { return triggers.read(in); };
    h.write = [](TriggerManager& triggers, BOStream& out) { return triggers.write(out); };
    // Forced triggers are reported by position, not by pointer: with the first and third of three
    // forced, the result is 0 and 2. The positions hold only for a manager that lists the same
    // triggers in the same order.
    h.forcedPlaces = [](const TriggerManager& triggers) {
        std::vector<std::uint32_t> places;
        const std::vector<Trigger*> listed = triggers.getTriggers();
        for (std::size_t i = 0; i < listed.size(); ++i)
            if (listed[i]->forceFire) places.push_back(static_cast<std::uint32_t>(i));
        return places;
    };
    // Sets flags but clears none, and ignores a place beyond the list, such as 5 among three
    // triggers.
    h.forcePlaces = [](TriggerManager& triggers, const std::vector<std::uint32_t>& places) {
        const std::vector<Trigger*> listed = triggers.getTriggers();
        for (const std::uint32_t place : places)
            if (place < listed.size()) listed[place]->forceFire = true;
    };
    return h;
}

}  // namespace

// Every program that links this library keeps this object (the library's
// link options name the flag), so the World finds its triggers' hooks before
// main runs.
extern "C" {
// The value itself is just true; the work is the initialiser's side effect. C linkage keeps the
// symbol name plain, so link options can spell it.
bool qelScriptWorldHooksInstalled = [] {
    setWorldTriggerHooks(scriptWorldTriggerHooks());
    return true;
}();
}
