/*
 * Keeps one program-wide set of trigger hooks and builds the World's trigger manager from it, so
 * setWorldTriggerHooks has to run before makeWorldTriggers.
 */
#include "game/world/WorldTriggerHooks.h"

#include "engine/report/ErrorReporter.h"

namespace {

WorldTriggerHooks& installedWorldTriggerHooks() {
    static WorldTriggerHooks hooks;
    return hooks;
}

}  // namespace

const WorldTriggerHooks& worldTriggerHooks() { return installedWorldTriggerHooks(); }

void setWorldTriggerHooks(const WorldTriggerHooks& hooks) { installedWorldTriggerHooks() = hooks; }

OwnedWorldTriggers makeWorldTriggers() {
    const WorldTriggerHooks& hooks = worldTriggerHooks();
    if (hooks.make == nullptr || hooks.destroy == nullptr) {
        reportFatal("game/world/world-triggers", __LINE__, "The World needs the script library's trigger hooks");
        // The empty owner still gets a callable deleter that does nothing, as hooks.destroy may be
        // null here.
        return OwnedWorldTriggers(nullptr, [](TriggerManager*) {});
    }
    return OwnedWorldTriggers(hooks.make(), hooks.destroy);
}
