#pragma once
// What the character rules ask of the World above them: the entity a handle
// names and the World's log. The entity framework fills these in when its
// first entity is made; until then a handle names nothing and log lines go
// to the error reporter.

#include "engine/map/EntityHandle.h"

class Entity;

struct RuleHooks {
    /// The entity a handle names (a stale handle is cleared), or null.
    Entity* (*resolve)(EntityHandle& handle) = nullptr;
    /// A line for the World's log.
    void (*log)(const char* line) = nullptr;
};

/// The hooks in force; every member is set.
const RuleHooks& ruleHooks();
/// Replaces the hooks; members left null keep their resting answers.
void setRuleHooks(const RuleHooks& hooks);
