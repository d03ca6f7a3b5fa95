// The turret's head: headings, turning, aiming and firing.

#include <cmath>

#include "engine/math/DetMath.h"
#include "game/core/Tables.h"
#include "game/core/WeaponMode.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/collectable/VehicleWeapon.h"
#include "game/entity/combat/Attack.h"
#include "game/world/World.h"

namespace {

constexpr float kTwoPi = static_cast<float>(2.0 * detmath::kPi);
constexpr float kPi = static_cast<float>(detmath::kPi);

// The angle has to be finite, because subtracting a turn from infinity changes nothing and the
// loop would never end. For example, -0.1 comes back as about 6.183.
float wrapPositive(float angle) {
    while (angle >= kTwoPi) angle -= kTwoPi;
    while (angle < 0.0f) angle += kTwoPi;
    // A tiny negative angle plus a turn rounds up to the turn itself.
    return angle < kTwoPi ? angle : 0.0f;
}

/// Five-degree steps gather rounding: a rest within it still fits in one step.
constexpr float kLandingSlack = 1e-5f;

/// Into [-pi, pi].
float wrapSigned(float angle) {
    while (angle > kPi) angle -= kTwoPi;
    while (angle < -kPi) angle += kTwoPi;
    return angle;
}

// A result with no failures, which refuses() reads as agreement. The attack methods also return it
// when nothing was fired, either because the vehicle refused or because only a turn was started.
HitChance zeroResult() {
    HitChance r;
    r.failures = 0;
    return r;
}

bool refuses(const HitChance& r) { return r.failures != 0; }

}  // namespace

float VehicleWeapon::headingOf(float x, float z) {
    if (x == 0.0f && z == 0.0f) return 0.0f;
    if (!std::isfinite(x) || !std::isfinite(z)) return 0.0f;
    // x goes first, so heading 0 looks along +z and a quarter turn along +x, matching the forward
    // row that setHeading writes. For x = -1 and z = 0, atan2 gives -pi/2, which wraps to 3 pi/2.
    return wrapPositive(static_cast<float>(detmath::atan2(static_cast<double>(x), static_cast<double>(z))));
}

float VehicleWeapon::currentHeading() const {
    const Vector3 forward = orientation.row(2);
    return headingOf(forward.x, forward.z);
}

float VehicleWeapon::headingTo(const Vector3& point) const {
    return headingOf(point.x - worldPosition().x, point.z - worldPosition().z);
}

// Replaces the whole orientation, so any pitch or roll it had is lost. The third row is the
// forward direction that currentHeading reads back: a heading of pi/2 gives (1, 0, 0).
void VehicleWeapon::setHeading(float heading) {
    const auto s = static_cast<float>(detmath::sin(static_cast<double>(heading)));
    const auto c = static_cast<float>(detmath::cos(static_cast<double>(heading)));
    orientation = Matrix3(Vector3(c, 0.0f, -s), Vector3(0.0f, 1.0f, 0.0f), Vector3(s, 0.0f, c));
    updateDirectionFrame();
}

void VehicleWeapon::moveTo(const Vector3& destination, std::int32_t) {
    dest = destination;
    destReached = false;
    settleDest();
    // The turn goes on in the thinks: make sure one comes.
    if (static_cast<float>(nextEngineThink) == 0.0f && theWorld != nullptr) nextEngineThink = theWorld->nextTickTime;
}

void VehicleWeapon::turnStep() {
    if (destReached) return;
    // Worked out afresh at each step from the turret's present position, so movement of the turret
    // during the turn is allowed for. dest itself stays the point that was stored.
    const float wanted = headingTo(dest);
    const float heading = currentHeading();
    // Wrapping picks the shorter way round. From heading 6.2 to 0.1 the plain difference is -6.1,
    // which becomes about +0.183: two full steps forward, then a third that lands.
    const float difference = wrapSigned(wanted - heading);
    // The last step lands on the heading itself, so the turn ends exactly there.
    if (std::fabs(difference) <= kTurnStep + kLandingSlack) {
        setHeading(wanted);
        // Must be set before the attack below. If the target has moved out of the firing arc,
        // attackEntity calls moveTo, which clears the flag again to start another turn.
        destReached = true;
        // A live target comes first and is aimed at where it stands now. If it is gone, vff
        // decides whether the stored point is shot at instead or the attack lapses.
        if (liveEntity(target) != nullptr) {
            attackEntity(target, targetLoc, vff);
        } else if (vff) {
            attackPosition(dest, 0);
        }
        return;
    }
    // The wrap keeps the heading below a full turn: 6.25 plus a step is about 6.337 and becomes
    // 0.054.
    setHeading(wrapPositive(heading + (difference > 0.0f ? kTurnStep : -kTurnStep)));
}

bool VehicleWeapon::vehicleRefuses() {
    Entity* ride = theWorld != nullptr ? theWorld->lookup(vehicle) : nullptr;
    // A turret whose vehicle can't be found is not held back here.
    return ride != nullptr && ride->isImmobile(false);
}

void VehicleWeapon::prepareShot(EntityHandle shotTarget, std::int32_t location, const Vector3& at) {
    // Starts from an empty message so that nothing from the previous shot carries over. The
    // message then waits for onSequenceEvent, which fires it.
    message = CombatMessage();
    setAction(String("Attack"));
    Entity* ride = theWorld != nullptr ? theWorld->lookup(vehicle) : nullptr;
    // The attacker is the vehicle's driver, while the user in "attached" is the one asked for
    // permission and charged. With no vehicle the handle stays null, and onSequenceEvent drops the
    // shot.
    message.attacker = ride != nullptr ? ride->getDriverHandle() : EntityHandle();
    message.target = shotTarget;
    message.weapon = ownHandle;
    message.bodyLocation = location;
    // The rounds are fixed here when the sequence starts, but the spread is read from the mode at
    // the firing frame.
    message.rounds = getCurrentWeaponMode().ammoUsage;
    message.aimPoint = at;
}

HitChance VehicleWeapon::attackEntity(EntityHandle shotTarget, std::int32_t location, bool attackPoint) {
    if (vehicleRefuses() || theWorld == nullptr) return zeroResult();
    Entity* aimed = theWorld->lookup(shotTarget);
    const Vector3 at = aimed->worldPosition();
    // The difference is wrapped before comparing, so headings 6.2 and 0.1 count as 0.183 apart,
    // inside the arc, and the shot goes ahead without a turn.
    if (std::fabs(wrapSigned(headingTo(at) - currentHeading())) >= kFiringArc) {
        moveTo(at, 0);
        target = shotTarget;
        targetLoc = location;
        vff = attackPoint;
        return zeroResult();
    }
    // The pending attack is cleared before the user is asked, so a refusal drops it and a later
    // turn won't bring it back.
    target = EntityHandle();
    targetLoc = 0;
    vff = false;
    // The user's check takes whether a vanished target may still be shot at, not the location.
    const HitChance r = theWorld->lookup(attached)->canAttackEntity(shotTarget, 0);
    if (refuses(r)) return r;
    prepareShot(shotTarget, location, at);
    return r;
}

HitChance VehicleWeapon::attackPosition(const Vector3& position, std::int32_t) {
    if (vehicleRefuses() || theWorld == nullptr) return zeroResult();
    if (std::fabs(wrapSigned(headingTo(position) - currentHeading())) >= kFiringArc) {
        moveTo(position, 0);
        // No separate copy of the point is needed: moveTo has put it in dest, and turnStep passes
        // dest back here when the head arrives.
        vff = true;
        return zeroResult();
    }
    vff = false;
    const HitChance r = theWorld->lookup(attached)->canAttackPosition(position, 0);
    if (refuses(r)) return r;
    prepareShot(EntityHandle(), Tables::findBodyLocation(String()), position);
    return r;
}

void VehicleWeapon::onSequenceEvent(const Integer3& data) {
    if (message.attacker.isNull()) {
        print("onSequenceRelease called with no combat info set.");
        return;
    }
    // Ammunition is spent at the firing frame, not when the attack is accepted, so a sequence that
    // never reaches this frame costs no rounds.
    if (!consumeAmmo()) return;
    Vector3 start;
    // The event point is relative to the turret and in quarter units, so data.x = 40 means 10. It
    // is rotated by the head's orientation first and moved to the turret's position afterwards.
    orientation.transformRowVector(start,
                                   Vector3(static_cast<float>(data.x) * 0.25f, static_cast<float>(data.y) * 0.25f,
                                           static_cast<float>(data.z) * 0.25f));
    message.origin = start + worldPosition();
    // Taken as a copy, so the spread handed to resolveAttack does not hang on the weapon's mode
    // table while the attack runs.
    const WeaponMode mode = getCurrentWeaponMode();
    resolveAttack(message, mode.spread);
    // The shot may have removed the user: it is looked up again.
    if (Entity* user = liveEntity(attached)) user->addActionPoints(-static_cast<float>(getActionCost(attached)));
}
