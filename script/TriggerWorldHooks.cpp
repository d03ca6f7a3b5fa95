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
    h.fireSpeechEvent = [](TriggerManager& triggers, const String& event) { triggers.fireSpeechEvent(event); };
    h.fireSkillUseEvent = [](TriggerManager& triggers, EntityHandle user, EntityHandle target, const String& skill) {
        triggers.fireSkillUseEvent(user, target, skill);
    };
    h.read = [](TriggerManager& triggers, BIStream& in) { return triggers.read(in); };
    h.write = [](TriggerManager& triggers, BOStream& out) { return triggers.write(out); };
    h.listed = [](const TriggerManager& triggers) { return triggers.getTriggers(); };
    return h;
}

}  // namespace

// Every program that links this library keeps this object (the library's
// link options name the flag), so the World finds its triggers' hooks before
// main runs.
extern "C" {
bool qelScriptWorldHooksInstalled = [] {
    setWorldTriggerHooks(scriptWorldTriggerHooks());
    return true;
}();
}
