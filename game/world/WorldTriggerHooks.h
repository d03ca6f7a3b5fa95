#pragma once
// What the World and the entities below the triggers ask of the mission's
// triggers. The trigger manager belongs
// to the script library above the World: that library installs these hooks at
// start-up (a program that links it pulls the installer in), so the World
// never calls into it by name.

#include <memory>
#include <vector>

#include "engine/map/EntityHandle.h"

class BIStream;
class BOStream;
class String;
class Trigger;
class TriggerManager;

struct WorldTriggerHooks {
    TriggerManager* (*make)() = nullptr;
    void (*destroy)(TriggerManager* triggers) = nullptr;
    /// Lets trigger properties be created by class name.
    void (*registerProperties)() = nullptr;
    void (*update)(TriggerManager& triggers) = nullptr;
    void (*clear)(TriggerManager& triggers) = nullptr;
    void (*resetAll)(TriggerManager& triggers) = nullptr;
    void (*fireSpeechEvent)(TriggerManager& triggers, const String& event) = nullptr;
    void (*fireSkillUseEvent)(TriggerManager& triggers, EntityHandle user, EntityHandle target,
                              const String& skill) = nullptr;
    bool (*read)(TriggerManager& triggers, BIStream& in) = nullptr;
    bool (*write)(TriggerManager& triggers, BOStream& out) = nullptr;
    std::vector<Trigger*> (*listed)(const TriggerManager& triggers) = nullptr;
};

/// The hooks in force; a World cannot be made before they are installed.
const WorldTriggerHooks& worldTriggerHooks();
void setWorldTriggerHooks(const WorldTriggerHooks& hooks);

using OwnedWorldTriggers = std::unique_ptr<TriggerManager, void (*)(TriggerManager*)>;
/// A new, empty trigger manager for a World (a fatal error without the hooks).
OwnedWorldTriggers makeWorldTriggers();
