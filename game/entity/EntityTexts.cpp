// What entities show and report: floating and combat texts through the game
// window, prefixed report lines, debug text, the shared default records and
// the currency tests.

#include <cstdarg>

#include "engine/report/ErrorReporter.h"
#include "game/core/ActorStatus.h"
#include "game/core/WeaponMode.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/World.h"
#include "game/world/WorldLog.h"

namespace {

// Yields null both when no World is loaded and when the World has no handler, so callers need only
// one test.
WorldHandler* worldHandler() { return theWorld != nullptr ? theWorld->handler : nullptr; }

// Consumes the argument list: the caller pairs va_start with va_end around this call and must not
// read the list again in between.
String formatMessage(const char* format, va_list arguments) {
    String message;
    String::vformat(message, format, arguments);
    return message;
}

}  // namespace

// Built on the first call and then shared by every caller. The reference is mutable, so a write
// through it shows up for all later users; the three records below work the same way.
Attributes& Entity::defaultAttributes() {
    static Attributes attributes;
    return attributes;
}

ActorStatus& Entity::defaultStatus() {
    static ActorStatus status;
    return status;
}

WeaponMode& Entity::defaultWeaponMode() {
    static WeaponMode mode;
    return mode;
}

Stats& Entity::defaultStats() {
    static Stats stats;
    return stats;
}

Color Entity::errorColour() { return Color::fromWord(packTextColour(ColorVector::cyan)); }

// Without a handler the text is dropped silently.
void Entity::sayText(const String& text, const Color& colour) {
    if (WorldHandler* handler = worldHandler()) handler->showEntityPopup(ownHandle, text, colour.word());
}

void Entity::postCombatText(const String& text, std::int32_t kind, std::int32_t value, const Color& colour) {
    if (WorldHandler* handler = worldHandler()) handler->showEntityMessage(ownHandle, text, kind, value, colour.word());
}

// Class "Door", display name "gate" and message "stuck" give "Door: gate: stuck".
String Entity::messageLine(const String& message) const { return className + ": " + displayName + ": " + message; }

void Entity::print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const String message = formatMessage(format, arguments);
    va_end(arguments);
    reportError(messageLine(message));
}

// The reported line carries the class and name prefix, while debugText collects the bare message,
// one per line.
void Entity::appendDebugText(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const String message = formatMessage(format, arguments);
    va_end(arguments);
    reportError(messageLine(message));
    debugText += message;
    debugText += '\n';
}

// Both print and appendDebugText end here, so each message reaches the warning report and the
// entity's own text.
void Entity::reportError(const String& text) {
    // The text is the message itself, never a format.
    reportWarning("game/entity/entity", 1311, "%s", text.c_str());
    postEntityText(ownHandle, text, errorColour().word());
}

// Decided by displayName alone, so renaming the entity changes the answer.
bool Entity::isPullTabs() const { return displayName == "pullTabs"; }

bool Entity::isScrip() const { return displayName == "scripQEL"; }
