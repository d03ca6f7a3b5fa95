/*
 * Keeps one set of hooks in a function-local static that starts with working defaults, so callers
 * can use them before any are set.
 */
#include "game/core/RuleHooks.h"

#include "engine/report/ErrorReporter.h"

namespace {

RuleHooks& installedRuleHooks() {
    static RuleHooks hooks{[](EntityHandle&) -> Entity* { return nullptr; },
                           [](const char* line) { reportWarning("game/core/rules", __LINE__, "%s", line); }};
    return hooks;
}

}  // namespace

const RuleHooks& ruleHooks() { return installedRuleHooks(); }

void setRuleHooks(const RuleHooks& given) {
    RuleHooks& hooks = installedRuleHooks();
    // A null member leaves the hook now in force, even one set earlier.
    if (given.resolve != nullptr) hooks.resolve = given.resolve;
    if (given.log != nullptr) hooks.log = given.log;
}
