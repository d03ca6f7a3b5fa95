#pragma once
// What the World and the entities below the triggers ask of the mission's
// triggers. The trigger manager belongs
// to the script library above the World: that library installs these hooks at
// start-up (a program that links it pulls the installer in), so the World
// never calls into it by name.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/map/EntityHandle.h"

class BIStream;
class BOStream;
class String;
class TriggerManager;

/// The most triggers a stored list may claim.
inline constexpr std::uint32_t kMaxStoredTriggers = 1u << 16;

struct WorldTriggerHooks {
    TriggerManager* (*make)() = nullptr;
    void (*destroy)(TriggerManager* triggers) = nullptr;
    /// Lets trigger properties be created by class name.
    void (*registerProperties)() = nullptr;
    void (*update)(TriggerManager& triggers) = nullptr;
    void (*clear)(TriggerManager& triggers) = nullptr;
    void (*resetAll)(TriggerManager& triggers) = nullptr;
    /// The "before_first_tick" pass; a resumed saved game leaves it to its ticks.
    void (*beforeFirstTick)(TriggerManager& triggers, bool resuming) = nullptr;
    void (*fireSpeechEvent)(TriggerManager& triggers, const String& event) = nullptr;
    void (*fireSkillUseEvent)(TriggerManager& triggers, EntityHandle user, EntityHandle target,
                              const String& skill) = nullptr;
    void (*fireRightClickOnTabEvent)(TriggerManager& triggers, EntityHandle member) = nullptr;
    bool (*read)(TriggerManager& triggers, BIStream& in) = nullptr;
    bool (*write)(TriggerManager& triggers, BOStream& out) = nullptr;
    /// The places in the list of the triggers forced to fire at their next check.
    std::vector<std::uint32_t> (*forcedPlaces)(const TriggerManager& triggers) = nullptr;
    /// Forces the triggers at those places to fire at their next check; a place past the list's end is skipped.
    void (*forcePlaces)(TriggerManager& triggers, const std::vector<std::uint32_t>& places) = nullptr;
};

/// The hooks in force; a World cannot be made before they are installed.
const WorldTriggerHooks& worldTriggerHooks();
void setWorldTriggerHooks(const WorldTriggerHooks& hooks);

using OwnedWorldTriggers = std::unique_ptr<TriggerManager, void (*)(TriggerManager*)>;
/// A new, empty trigger manager for a World (a fatal error without the hooks).
OwnedWorldTriggers makeWorldTriggers();
