// The libraries above the World fill in every hook it calls: a hook left
// empty would crash only on the path that needs it (a vehicle's crew at a
// spawn, a saved game's server timing).

#include <gtest/gtest.h>

#include "game/world/WorldEntityHooks.h"
#include "game/world/WorldServerHooks.h"
#include "game/world/WorldTriggerHooks.h"

namespace {

// Pairs a hook's name with a check on that hook. The hooks have different signatures, so one table
// can hold them only by reducing each to a question that returns bool.
template <typename Hooks>
struct NamedHook {
    const char* name;
    // A plain function pointer is enough because the lambda that fills it captures nothing and so
    // converts to one.
    bool (*set)(const Hooks& hooks);
};

// This has to be a macro because the member is needed both as text and as code: QEL_NAMED_HOOK(H,
// sayText) gives the name "sayText" and a lambda that tests hooks.sayText against nullptr.
#define QEL_NAMED_HOOK(Hooks, member)                                       \
    NamedHook<Hooks> {                                                      \
#member, [](const Hooks& hooks) { return hooks.member != nullptr; } \
    }

// Taking the table as a reference to an array lets the compiler deduce N, so a longer table needs
// no change here.
template <typename Hooks, std::size_t N>
void expectAllSet(const Hooks& hooks, const NamedHook<Hooks> (&table)[N]) {
    // EXPECT rather than ASSERT carries on after a failure, so a single run names every empty hook
    // in the table.
    for (const NamedHook<Hooks>& hook : table) EXPECT_TRUE(hook.set(hooks)) << hook.name;
}

TEST(WorldHooks, theEntityLibraryInstallsEveryEntityHook) {
    using H = WorldEntityHooks;
    // Only the hooks listed here are checked. A member added to WorldEntityHooks needs its own
    // row, while a renamed or removed one stops this from compiling.
    const NamedHook<H> table[] = {
        QEL_NAMED_HOOK(H, registerClasses),
        QEL_NAMED_HOOK(H, makePlain),
        QEL_NAMED_HOOK(H, findClassIndex),
        QEL_NAMED_HOOK(H, createOfClass),
        QEL_NAMED_HOOK(H, createFromFile),
        QEL_NAMED_HOOK(H, readFile),
        QEL_NAMED_HOOK(H, makeController),
        QEL_NAMED_HOOK(H, makeSentry),
        QEL_NAMED_HOOK(H, classNameTable),
        QEL_NAMED_HOOK(H, writeByClassIndex),
        QEL_NAMED_HOOK(H, readByClassIndex),
        QEL_NAMED_HOOK(H, readOfStoredClass),
        QEL_NAMED_HOOK(H, readReference),
        QEL_NAMED_HOOK(H, templatePass),
        QEL_NAMED_HOOK(H, savedGameFields),
        QEL_NAMED_HOOK(H, loadTemplate),
        QEL_NAMED_HOOK(H, markReachable),
        QEL_NAMED_HOOK(H, writeFieldValues),
        QEL_NAMED_HOOK(H, placeAtPoint),
        QEL_NAMED_HOOK(H, updateMapCells),
        QEL_NAMED_HOOK(H, updateDirectionFrame),
        QEL_NAMED_HOOK(H, attitude),
        QEL_NAMED_HOOK(H, testVisibility),
        QEL_NAMED_HOOK(H, isIdleWithPlainUpdate),
        QEL_NAMED_HOOK(H, sayText),
        QEL_NAMED_HOOK(H, displayName),
        QEL_NAMED_HOOK(H, reportReasonKey),
        QEL_NAMED_HOOK(H, reportResult),
        QEL_NAMED_HOOK(H, asLight),
        QEL_NAMED_HOOK(H, asSpawnPoint),
        QEL_NAMED_HOOK(H, lightShinesIn),
        QEL_NAMED_HOOK(H, lightBounds),
        QEL_NAMED_HOOK(H, vehicleCrew),
    };
    // Nothing in the test installs the hooks, so they must already be in place when the body
    // starts.
    expectAllSet(worldEntityHooks(), table);
}

TEST(WorldHooks, theScriptAndNetworkLibrariesInstallEveryHook) {
    using T = WorldTriggerHooks;
    const NamedHook<T> triggers[] = {
        QEL_NAMED_HOOK(T, make),
        QEL_NAMED_HOOK(T, destroy),
        QEL_NAMED_HOOK(T, registerProperties),
        QEL_NAMED_HOOK(T, update),
        QEL_NAMED_HOOK(T, clear),
        QEL_NAMED_HOOK(T, resetAll),
        QEL_NAMED_HOOK(T, beforeFirstTick),
        QEL_NAMED_HOOK(T, fireSpeechEvent),
        QEL_NAMED_HOOK(T, fireSkillUseEvent),
        QEL_NAMED_HOOK(T, fireRightClickOnTabEvent),
        QEL_NAMED_HOOK(T, read),
        QEL_NAMED_HOOK(T, write),
        QEL_NAMED_HOOK(T, forcedPlaces),
        QEL_NAMED_HOOK(T, forcePlaces),
    };
    expectAllSet(worldTriggerHooks(), triggers);
    using S = WorldServerHooks;
    // The server hooks are a pair, one writing the save state and one reading it back.
    const NamedHook<S> server[] = {QEL_NAMED_HOOK(S, writeSaveState), QEL_NAMED_HOOK(S, readSaveState)};
    expectAllSet(worldServerHooks(), server);
}

#undef QEL_NAMED_HOOK

}  // namespace
