// Standing, crouching and lying: each posture has its box and, below
// standing, one set of modifiers held in the modifiers record.

#include "game/core/GameData.h"
#include "game/core/Tables.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorInternal.h"
#include "game/entity/actor/ActorNames.h"
#include "game/world/World.h"

using actornames::kCrouch;
using actornames::kProne;
using actornames::kStand;

namespace {

// Built anew for each use, so adding and removing must produce equal values or a remainder stays
// on the actor.
Attributes crouchSet() {
    Attributes set;
    Tables::makeCrouchModifiers(set);
    return set;
}

Attributes proneSet() {
    Attributes set;
    Tables::makeProneModifiers(set);
    return set;
}

// Anything but Stand and Crouch counts as 2, the lying stance.
std::int32_t stanceCode(const String& posture) {
    if (posture == kStand) return 0;
    if (posture == kCrouch) return 1;
    return 2;
}

using actorinternal::turnBased;

}  // namespace

void Actor::applySize(const Integer3& size) {
    // Shifts by half the box at 0.25 world units per map unit: a size.x of 8 gives -1.0.
    drawingOffset =
        Vector3(-0.5f * static_cast<float>(size.x) * 0.25f, 0.0f, -0.5f * static_cast<float>(size.z) * 0.25f);
    farCorner = position + size;
    if (!footprint.isZero()) updateMapCells();
}

// A true lying takes the prone box whatever the posture is; so does a posture that is neither
// Stand nor Crouch.
void Actor::applyPostureBox(bool lying) {
    if (lying) {
        applySize(getProneSize());
    } else if (posture == kStand) {
        applySize(getStandSize());
    } else if (posture == kCrouch) {
        applySize(getCrouchSize());
    } else {
        applySize(getProneSize());
    }
}

void Actor::lowerPosture(bool setStance) {
    if (posture == kStand) {
        stepPostureTo(kCrouch, setStance);
    } else if (posture == kCrouch) {
        stepPostureTo(kProne, setStance);
    }
}

void Actor::raisePosture(bool setStance) {
    if (posture == kProne) {
        stepPostureTo(kCrouch, setStance);
    } else if (posture == kCrouch) {
        stepPostureTo(kStand, setStance);
    }
}

// Tests the room first, so a step that does not fit changes nothing. The old posture's modifiers
// must come off before setAction stores the new posture, because the field tells which set is
// held.
void Actor::stepPostureTo(const String& to, bool setStance) {
    const bool fits = to == kStand    ? canStandAt(worldPosition(), 0)
                      : to == kCrouch ? canCrouchAt(worldPosition(), 0)
                                      : canLieAt(worldPosition(), 0);
    if (!fits) return;
    if (posture == kCrouch) {
        removeModifiers(crouchSet(), 1.0f);
    } else if (posture == kProne) {
        removeModifiers(proneSet(), 1.0f);
    }
    if (to == kCrouch) {
        addModifiers(crouchSet(), 1.0f);
    } else if (to == kProne) {
        addModifiers(proneSet(), 1.0f);
    }
    // Plays the old posture's name followed by the new one, then stores the new posture.
    setAction(to);
    applySize(to == kStand ? getStandSize() : to == kCrouch ? getCrouchSize() : getProneSize());
    // Without setStance the chosen stance is kept, which lets a queued run return to it.
    if (setStance) selectedStance = wantedStance = to == kStand ? 0 : to == kCrouch ? 1 : 2;
}

// Moves one step per call: asked for Prone while standing, it reaches Crouch and leaves
// wantedStance at 2.
void Actor::setPosture(const String& name) {
    if (name == posture) return;
    if (name == kProne) {
        wantedStance = 2;
        lowerPosture(false);
    } else if (name == kCrouch) {
        wantedStance = 1;
        if (isProne()) {
            raisePosture(false);
        } else {
            lowerPosture(false);
        }
    } else if (name == kStand) {
        wantedStance = 0;
        raisePosture(false);
    }
}

// Jumps straight to the posture with no test for room. From Stand to Prone only the prone set is
// added, never the crouch set in between.
void Actor::forcePosture(const String& name) {
    if ((name != kStand && name != kCrouch && name != kProne) || name == posture) return;
    if (posture == kCrouch) removeModifiers(crouchSet(), 1.0f);
    if (posture == kProne) removeModifiers(proneSet(), 1.0f);
    if (name == kCrouch) addModifiers(crouchSet(), 1.0f);
    if (name == kProne) addModifiers(proneSet(), 1.0f);
    wantedStance = selectedStance = stanceCode(name);
    posture = name;
    setAction(String());
}

// Code 0 means paid or already there, not that the posture changed: setPosture may find no room.
// startNextAction checks for that through currentAction.
ActionResult Actor::doPostureCommand(const String& name) {
    ActionResult result;
    result.code = 0;
    if (posture == name) return result;
    if (payActionCost(name, EntityHandle())) {
        setPosture(name);
        return result;
    }
    result.code = 8;
    // In turn-based play an unaffordable order is forgotten by choosing the present posture again.
    if (turnBased()) selectedStance = stanceCode(posture);
    return result;
}

void Actor::setBurrowed(bool in) { setAction(in ? actornames::kBurrowIn : actornames::kBurrowOut); }

bool Actor::isSneaking() {
    if (isBurrowed()) return true;
    // Index 0 means no marker; otherwise sneaking lasts as long as the linked marker entity exists
    // undeleted.
    if (sneakLink.index == 0 || theWorld == nullptr) return false;
    Entity* marker = theWorld->lookup(sneakLink);
    return marker != theWorld->getNullEntity() && !marker->deleted;
}

bool Actor::isHumanoidOrDog() {
    const String type = gameData().getPhysicalType(sheet.current.traits[Traits::Race]);
    return type == "Humanoid" || type == "Dog";
}
