/*
 * Shows what an attack does on screen and settles its damage when a projectile lands. An attack
 * enters through launchProjectile, which copies the message, picks a kind from the weapon's
 * ammunition and sprite, and sends out an Unusable carrier; the carrier's step and arrival calls
 * then drive the hit, the impact and the removal. Blood spurts, trails and pools enter through
 * their own spawn methods and share the same type, message and sprite helpers. Since a hit can
 * remove entities, this effect included, code that calls out keeps handles and looks them up again
 * before touching members. The stored forms and the hook through which actors bleed close the
 * file.
 */
#include "game/entity/unusable/CombatFX.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Saturate.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "game/core/WeaponMode.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/EntityStream.h"
#include "game/entity/EntityWorldClock.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorSounds.h"
#include "game/entity/collectable/Ammo.h"
#include "game/entity/combat/Attack.h"
#include "game/entity/combat/AttackGeometry.h"
#include "game/entity/unusable/Physics.h"
#include "game/entity/unusable/Unusable.h"
#include "game/world/World.h"

namespace {

constexpr const char* kSource = "game/entity/unusable/combat-fx";
constexpr const char* kInvisibleProjectile = "sprites/impactfx/Projectile Invisi.spr";
constexpr const char* kBloodTrails = "sprites/impactfx/BloodTrails.spr";
constexpr const char* kBloodPools = "sprites/impactfx/BloodPools.spr";
constexpr const char* kRobotSparks = "sprites/impactfx/robotsparks.spr";
/// The ammunition-type entry of flamer fuel.
constexpr std::size_t kFlamerFuelEntry = 13;
/// The creatures of our content that bleed yellow-green.
constexpr const char* kYellowGreenBleeders[] = {"Vorrak", "VorrakPup", "Stinger", "Crawler", "Hollox"};
/// The first gun-turret item type.
constexpr const char* kGunTurret = "GunTurret01";

/// The explosion variant played last by any effect; 0 none yet.
std::int32_t lastExplosionVariant = 0;

// Gives the World's null entity for a handle that no longer resolves, so callers can still ask a
// vanished weapon or target for its properties. Without a World the result is null.
Entity* shown(EntityHandle handle) {
    Entity* e = liveEntity(handle);
    return e != nullptr ? e : (theWorld != nullptr ? theWorld->getNullEntity() : nullptr);
}

/// A uniform draw of the World's generator; lo without a World.
float drawRange(float lo, float hi) { return theWorld != nullptr ? theWorld->getRandom().range(lo, hi) : lo; }

bool contains(const String& text, const char* part) {
    return std::string(text.c_str()).find(part) != std::string::npos;
}

// Looks up the weapon light table by the light number of the weapon's current mode. A negative
// index means no row, and callers then attach no light.
const WeaponLight* lightRow(Entity& weapon) {
    const std::int32_t row = findWeaponLight(weapon.getCurrentWeaponMode().lightFx);
    return row >= 0 ? &weaponLights[row] : nullptr;
}

// The size test comes first because the list must hold at least 14 types before entry 13 may be
// read; a shorter list means no ammunition counts as flamer fuel.
bool flamerFuel(const String& ammoType) {
    const std::vector<String>& types = Ammo::ammoTypes();
    return types.size() > kFlamerFuelEntry && ammoType == types[kFlamerFuelEntry];
}

/// Half a turn about the vertical axis.
Matrix3 halfTurn() {
    Matrix3 m;
    m.setAxisAngle(Vector3(0.0f, 1.0f, 0.0f), 3.14159265f);
    return m;
}

}  // namespace

// Clears bits 2 and 3, then sets exactly one of them: bit 3 when the other entity is visible or
// always visible once seen, bit 2 otherwise. With flags 0x05 a seen entity gives 0x09 and an
// unseen one 0x05. A dead handle counts as unseen.
std::uint8_t displayBitsFor(std::uint8_t flags, EntityHandle shownAs) {
    Entity* other = liveEntity(shownAs);
    const bool seen =
        other != nullptr && (other->mapFlags & (MapObject::kAlwaysVisibleOnceSeen | MapObject::kVisible)) != 0;
    return static_cast<std::uint8_t>((flags & ~0x0Cu) | (seen ? 0x08u : 0x04u));
}

// ---- Class ----------------------------------------------------------------------------------

Entity* CombatFX::ClassTypeCombatFX::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String CombatFX::ClassTypeCombatFX::getClassName() { return String("CombatFX"); }
// Made by attacks, never placed in a level.
std::int32_t CombatFX::ClassTypeCombatFX::getClassFlags() { return 0; }

CombatFX::ClassTypeCombatFX& CombatFX::classType() {
    static ClassTypeCombatFX type;
    return type;
}

CombatFX* CombatFX::createUnregistered() { return createOfClass<CombatFX>(classType(), false); }

// Can return null, so every caller must test the result. With the editor open the effect is made
// and removed again before the caller sees it.
CombatFX* CombatFX::createRegistered() {
    CombatFX* made = createOfClass<CombatFX>(classType(), true);
    // The editor shows the level as built: effects go at once.
    if (made != nullptr && theWorld != nullptr && theWorld->editorOpen != 0) {
        made->remove();
        return nullptr;
    }
    return made;
}

CombatFX::CombatFX() { className = String("CombatFX"); }

// Bit 0 of the flags is set after the base defaults, and again on arrival and after transfers, so
// that none of those steps leaves it clear.
void CombatFX::initDefaults() {
    Entity::initDefaults();
    flags = static_cast<std::uint16_t>(flags | 1);
    type = kImpact;
    message = CombatMessage();
    aim = Vector3();
    numFlames = 0;
    lastFrame = 0;
}

void CombatFX::resetSoundVariantForTests() { lastExplosionVariant = 0; }

// Takes the weapon along when its current mode is destroyed on use, which is how a thrown weapon
// of that sort disappears once its effect ends. The test on deleted and removing stops a second
// call from running this again, and the comparison with this keeps the effect from removing itself
// through its own message.
void CombatFX::remove() {
    if (deleted || removing) return;
    Entity* weapon = liveEntity(message.weapon);
    if (weapon != nullptr && weapon != this && weapon->getCurrentWeaponMode().destroyOnUse != 0) weapon->remove();
    Entity::remove();
}

// Impacts, trails and flights end with their animation. A pool stays, holding the frame it has
// reached.
void CombatFX::onSequenceFinished() {
    if (type != kBloodPool) remove();
}

void CombatFX::onEffectFinished() {
    if (type != kBloodPool) remove();
}

// Only pools and trails animate this entity here; for the other kinds the carriers do the showing.
void CombatFX::think() {
    if (deleted) return;
    if (type == kBloodPool) {
        // A pool with a limit still advances while on frame lastFrame and stops once past it: with
        // 3 it steps from frames 0 to 3 and rests from 4 on. A limit of 0 lets the animation run
        // on.
        if (lastFrame == 0 || sequenceFrame <= lastFrame) advanceAnimation();
        return;
    }
    if (type == kBloodTrail) {
        const EntityHandle self = ownHandle;
        advanceAnimation();
        // Advancing may finish the sequence, and onSequenceFinished then removes the trail, so the
        // handle is checked before a member is written.
        if (liveEntity(self) != this) return;
        // Written after the advance so that this wait is the one that stands: the trail moves on
        // once every 10 to 20 seconds.
        nextEngineThink = entityclock::worldSeconds() + drawRange(10.0f, 20.0f);
    }
}

// ---- Carriers and lights --------------------------------------------------------------------

Unusable* CombatFX::makeCarrier(EntityHandle shownAs) {
    Unusable* carrier = Unusable::createRegistered();
    if (carrier == nullptr) return nullptr;
    carrier->setTargetHandle(ownHandle);
    carrier->mapFlags = displayBitsFor(carrier->mapFlags, shownAs);
    return carrier;
}

// The light is attached to the carrier, not to this effect, and its transform is relative to the
// carrier. It takes its display bits from the target, as the carriers do.
void CombatFX::attachLight(const char* lightTemplate, Unusable& carrier, const Transform& local) {
    if (lightTemplate == nullptr || lightTemplate[0] == '\0') return;
    // A light that cannot be made leaves the effect as it is.
    Entity* light = liveEntity(createEntityFromFile(String(lightTemplate), 0));
    if (light == nullptr) return;
    light->mapFlags = displayBitsFor(light->mapFlags, message.target);
    light->setAttached(carrier.getHandle());
    light->setLocalTransform(local);
}

// Reads orientation, position and aim from the effect, so these must be set before the call. A
// false result means that no carrier is in the air and the caller has to settle the attack itself.
bool CombatFX::flyCarrier(const String& sprite, bool collide, bool stopAtTarget) {
    Unusable* carrier = makeCarrier(message.target);
    if (carrier == nullptr) return false;
    carrier->startProjectile(Transform(orientation, worldPosition()), sprite, aim, collide, 1.0f, stopAtTarget);
    // A sprite that never moves would keep the attack in the air for ever.
    const std::vector<float>& steps = carrier->sequence.steps;
    if (!std::any_of(steps.begin(), steps.end(), [](float s) { return s > 0.0f; })) {
        // Unlinked before its removal, so that the failed carrier's end is not taken for the end
        // of this effect.
        carrier->setTargetHandle(EntityHandle());
        carrier->remove();
        return false;
    }
    if (const WeaponLight* row = lightRow(*shown(message.weapon))) {
        attachLight(row->projectile, *carrier, Transform(halfTurn(), Vector3(0.0f, 0.0f, -1.0f)));
    }
    return true;
}

// ---- Projectiles ----------------------------------------------------------------------------

void CombatFX::launchProjectile(const CombatMessage& attack, bool collide) {
    message = attack;
    Entity* weapon = shown(message.weapon);
    const String sprite = weapon->getProjectileSprite();
    if (!sprite.empty()) setSprite(sprite);
    spritePath = sprite;
    type = kProjectile;
    bool stopAtTarget = true;
    const String ammo = weapon->getAmmoType();
    if (ammo == "None") {
        // A thrown weapon that is destroyed on use stays a plain projectile, and remove() disposes
        // of the weapon later.
        if (weapon->getCurrentWeaponMode().destroyOnUse == 0) type = kThrownSurvivor;
    } else if (flamerFuel(ammo)) {
        type = kFlame;
        // Flames are not stopped at the target.
        stopAtTarget = false;
    } else if (contains(sprite, "Guass")) {
        // The spelling "Guass" is matched against the sprite's path, so it must stay the same as
        // in the asset names.
        type = kGauss;
    }
    aim = message.aimPoint;
    orientation = shown(message.attacker)->orientation;
    // An origin that cannot be placed is ignored, and the flight starts from where the effect
    // already stands.
    if (placeable(message.origin)) setWorldPosition(message.origin);
    // The launch may already have led to this effect's removal, so the handle is kept to find out
    // before the arrival is run by hand.
    const EntityHandle self = ownHandle;
    // A gauss slug flies with an invisible sprite; what is seen are the trail pieces that
    // onProjectileStep leaves behind with the weapon's own sprite.
    const bool flying = type == kGauss ? flyCarrier(String(kInvisibleProjectile), collide, true)
                                       : flyCarrier(spritePath, collide, stopAtTarget);
    // Nothing to fly: the round lands where it was sent.
    if (!flying && liveEntity(self) == this) onProjectileArrived(aim);
}

// Called as a carrier moves. Flames use the steps to thicken the stream, gauss slugs to draw their
// trail; the other kinds ignore them.
void CombatFX::onProjectileStep(const Vector3& position) {
    if (type == kFlame) {
        // One more flame per step until kExtraFlames is reached, so with 4 extras up to five
        // carriers fly for one attack. The counter is raised before the launch, so steps reported
        // during the launch count against the limit too.
        if (numFlames >= kExtraFlames) return;
        ++numFlames;
        flyCarrier(spritePath, true, false);
        return;
    }
    if (type == kGauss) {
        if (!placeable(position)) return;
        setWorldPosition(position);
        // The trail: the slug's own sprite played once where it passed. It
        // reports to no one: its end would end the slug still in flight.
        if (Unusable* trail = makeCarrier(message.target)) {
            trail->setTargetHandle(EntityHandle());
            trail->startEffect(Transform(orientation, position), spritePath, String("default"), 1);
        }
    }
}

// Applies the carried hit in full. When it deals nothing and the target still lives, rounds
// becomes 0 and the message is posted as a miss. That zero also steers playImpact, which then
// shows the "floor" sequence at the landing point instead of an impact on the body.
bool CombatFX::applyHitAndReportMiss() {
    const std::int32_t dealt = applyAttackHit(message, 1.0f);
    if (dealt == 0 && liveEntity(message.target) != nullptr) {
        message.rounds = 0;
        message.post();
    }
    return dealt != 0;
}

// Settles the attack at the end of the flight. A projectile or slug hits and then shows its
// impact, a flame resolves a cone, and a surviving thrown weapon hits and drops to the ground.
// Several flame carriers can report for one effect, so a call after its deletion is ignored.
void CombatFX::onProjectileArrived(const Vector3& position) {
    if (deleted) return;
    // A landing point that cannot be placed is replaced by the point aimed at.
    const Vector3 at = placeable(position) ? position : aim;
    setWorldPosition(at);
    aim = at;
    // Both ends of the attack move to the landing point, so the hit, the cone and the impact are
    // worked out from there and not from the shooter.
    message.origin = at;
    message.aimPoint = at;
    numFlames = 0;
    const EntityHandle self = ownHandle;
    switch (type) {
        case kProjectile:
        case kGauss:
            applyHitAndReportMiss();
            // The hit may have removed this effect, and nothing below may run on a removed one.
            if (liveEntity(self) != this) return;
            flags = static_cast<std::uint16_t>(flags | 1);
            if (!shown(message.weapon)->getImpactFX().empty()) {
                playImpact(message);
            } else {
                remove();
            }
            return;
        case kFlame:
            resolveAttack(message, String("Cone"));
            if (liveEntity(message.target) != nullptr) message.post();
            remove();
            return;
        case kThrownSurvivor:
            // The hit comes first, while the weapon is still as it was thrown; only then is it
            // laid down.
            applyHitAndReportMiss();
            if (liveEntity(self) != this) return;
            landThrownWeapon();
            remove();
            return;
        case kBloodPool:
            // Pools outlast everything, so a stray arrival must not remove one.
            return;
        default:
            remove();
            return;
    }
}

// Puts the thrown weapon where the effect landed, turned as the effect was. The Physics entity is
// attached to the weapon and not to this effect, because the effect is removed right afterwards.
void CombatFX::landThrownWeapon() {
    Entity* weapon = liveEntity(message.weapon);
    if (weapon == nullptr || weapon == this) return;
    weapon->setWorldPosition(worldPosition());
    weapon->animationRotation = animationRotation;
    // The answer of canBeRemoved decides whether the weapon is entered in the map cells at its new
    // place or taken off the map.
    if (weapon->canBeRemoved()) {
        weapon->updateMapCells();
    } else if (theWorld != nullptr) {
        theWorld->map.removeObject(weapon);
    }
    Physics* physics = Physics::createRegistered();
    if (physics == nullptr) return;
    physics->setFlags(true, true, false, true, true, true);
    // Starts with zero vectors, so nothing of the throw's motion is carried over.
    physics->setMotion(Vector3(), Vector3(), 0.0f, Vector3());
    physics->setAttached(weapon->getHandle());
}

// ---- Impacts --------------------------------------------------------------------------------

String CombatFX::drawSequenceName() {
    Sprite* sprite = currentSprite();
    if (sprite == nullptr || sprite->sequences().empty()) return String();
    const std::int32_t n = static_cast<std::int32_t>(sprite->sequences().size());
    // The clamp keeps the index valid when the draw reaches its upper end: with 4 sequences a draw
    // of 4.0 becomes index 3.
    const std::int32_t i = std::clamp(saturateFloatToInt32(drawRange(0.0f, static_cast<float>(n))), 0, n - 1);
    return sprite->sequences()[static_cast<std::size_t>(i)].name;
}

// Becomes kImpact, which allows the explosion sound, and hands the weapon's impact sprite to a new
// carrier. From then on the carrier's end is what removes the effect, so each path that leaves no
// playing carrier has to call remove() itself.
void CombatFX::playImpact(const CombatMessage& attack) {
    Entity* weapon = shown(attack.weapon);
    const String impact = weapon->getImpactFX();
    if (impact.empty()) {
        remove();
        return;
    }
    type = kImpact;
    Unusable* carrier = makeCarrier(attack.target);
    if (carrier == nullptr) {
        remove();
        return;
    }
    Entity* target = shown(attack.target);
    Transform placement;
    String sequenceToPlay;
    // A damage radius comes first: an explosion is centred on the aim point even when the hit
    // missed. Without a radius, fewer than one round means a miss shown on the floor, and anything
    // else is placed on the body.
    if (weapon->getDamageRadius() > 0.0f) {
        placement = Transform(target->orientation, attack.aimPoint);
        // The name is drawn from this effect's sprite, which launchProjectile set to the
        // projectile's, and is then played on the impact sprite.
        sequenceToPlay = drawSequenceName();
        // A projectile sprite without sequences leaves the explosion its plain one.
        if (sequenceToPlay.empty()) sequenceToPlay = String("default");
        sequenceName = sequenceToPlay;
    } else if (attack.rounds < 1) {
        placement = Transform(target->orientation, attack.aimPoint);
        sequenceToPlay = String("floor");
    } else {
        placement = placementOnBody(attack);
        sequenceToPlay = String("default");
    }
    carrier->startEffect(placement, impact, sequenceToPlay, 1);
    // A carrier without a sprite never plays to its end: nothing would end the effect.
    if (carrier->currentSprite() == nullptr) {
        carrier->setTargetHandle(EntityHandle());
        carrier->remove();
        remove();
        return;
    }
    if (const WeaponLight* row = lightRow(*weapon)) attachLight(row->impact, *carrier, Transform());
}

// Works out the side of the target turned away from the attacker, then picks a height by state and
// body location. Without a World there are no entities to measure, and the identity placement is
// returned.
Transform CombatFX::placementOnBody(const CombatMessage& attack) {
    Entity* target = shown(attack.target);
    Entity* attacker = shown(attack.attacker);
    if (target == nullptr || attacker == nullptr) return Transform();
    const Vector3 toAttacker = attacker->worldPosition() - target->worldPosition();
    const float length = toAttacker.length();
    // The direction from target to attacker. Two entities on the same spot, or a distance that is
    // no finite number, give a zero vector, so the point stays at the target's centre line instead
    // of becoming NaN.
    const Vector3 d = length > 0.0f && std::isfinite(length) ? toAttacker * (1.0f / length) : Vector3();
    Matrix3 facing = target->orientation;
    if (length > 0.0f) facing.setLookAlong(-d);
    // Half the mean of the box's x and z extents, scaled by 0.25 as the height is below: extents
    // of 4 and 4 give 8 * 0.0625 = 0.5.
    const float r =
        static_cast<float>((target->farCorner.x - target->position.x) + (target->farCorner.z - target->position.z)) *
        0.25f * 0.25f;
    Vector3 point = target->worldPosition() - d * r;
    const float height = static_cast<float>(target->farCorner.y - target->position.y) * 0.25f;
    const std::int32_t location = attack.bodyLocation;
    // The order matters: an unconscious target takes the low offset whatever the body location
    // says. For a box 8 high, height is 2.0, so locations 2 and 3 land 1.8 above the target's
    // position and the fallback lands 1.0 above it.
    if (target->isUnconscious()) {
        point.y += 0.25f;
    } else if (location > 8) {
        point.y += 1.5f;
    } else if (location == 2 || location == 3) {
        // Replaces the whole point, not just y: these locations show at the target's middle,
        // without the shift away from the attacker.
        point =
            Vector3(target->worldPosition().x, target->worldPosition().y + 0.9f * height, target->worldPosition().z);
    } else if (location == 7 || location == 8) {
        point.y += 0.5f;
    } else {
        point.y = target->worldPosition().y + 0.5f * height;
    }
    return Transform(facing, point);
}

// Answers only the explosion event and only as an impact, so a projectile still in flight makes no
// sound here.
void CombatFX::playSoundEvent(std::int32_t event) {
    if (event != kExplosionSoundEvent || type != kImpact) return;
    ActorSoundOutput& output = actorSoundOutput();
    std::int32_t variant = 0;
    // Two draws that both repeat the last variant are as likely as any other: keep drawing.
    do {
        // For draws of zero or more the variant is 1 or 2, so after a 1 the loop ends only on a 2.
        // The starting value 0 matches neither and leaves the first choice open.
        variant = output.drawRandom() % 2 + 1;
    } while (variant == lastExplosionVariant);
    lastExplosionVariant = variant;
    Entity* weapon = shown(message.weapon);
    // A vehicle weapon sounds "bigExplode" whatever its own impact sound is, giving for example
    // sound/game/bigExplode2.wav. Other weapons are silent here unless their sound name contains
    // "Explode".
    const String name = weapon->isVehicleWeapon() ? String("bigExplode") : weapon->getImpactSound();
    if (!contains(name, "Explode")) return;
    const String path = String("sound/game/") + name + String(std::to_string(variant).c_str()) + String(".wav");
    output.play3D(entityVoiceKey(ownHandle), path, worldPosition(), false, 2);
}

// ---- Blood ----------------------------------------------------------------------------------

ColorVector CombatFX::bloodColour(const String& itemType) {
    if (contains(itemType, "Robot") || itemType == kGunTurret) return ColorVector(0.176f, 0.176f, 0.176f);
    for (const char* creature : kYellowGreenBleeders) {
        if (itemType == creature) return ColorVector(0.941f, 1.059f, 0.314f);
    }
    return ColorVector(0.745f, 0.0f, 0.0f);
}

// On failure the effect is already removed when this returns false, so callers must return at
// once.
bool CombatFX::takeSprite(const char* path, long line) {
    // A sprite without a "default" sequence still opens: the sequence is chosen after.
    setSprite(String(path));
    if (currentSprite() != nullptr) return true;
    reportWarning(kSource, line, "could not open sprite %s", path);
    remove();
    return false;
}

// Shows one burst on the target's body through a carrier: sparks for anything inorganic and for
// cyborg generals, blood otherwise. The carrier's end removes the effect.
void CombatFX::spawnBloodSpurt(const CombatMessage& attack) {
    type = kImpact;
    message = attack;
    const Transform placement = placementOnBody(message);
    Entity* target = shown(message.target);
    const bool sparks = !target->isOrganic() || target->isCyborgGeneral();
    // The blood sprite grows with the damage: 14 is spurting, 15 and 30 are spraying, 31 is
    // gushing. Sparks ignore the damage.
    const char* sprite = sparks                 ? kRobotSparks
                         : message.damage < 15  ? "sprites/impactfx/bloodspurting.spr"
                         : message.damage <= 30 ? "sprites/impactfx/bloodspraying.spr"
                                                : "sprites/impactfx/bloodgushing.spr";
    Unusable* carrier = makeCarrier(message.target);
    if (carrier == nullptr) {
        remove();
        return;
    }
    // Only blood is tinted; sparks keep the colours of their sprite.
    if (!sparks) carrier->tints[BaseEntity::Base] = TintEntry{bloodColour(target->itemType), 1.0f, 1.0f};
    carrier->startEffect(placement, String(sprite), String("default"), 1);
    Sprite* opened = carrier->currentSprite();
    if (opened == nullptr || opened->sequences().empty()) {
        reportWarning(kSource, 243, "could not open sprite %s", sprite);
        carrier->setTargetHandle(EntityHandle());
        carrier->remove();
        remove();
        return;
    }
    // The sprite's sequences can be counted only once the carrier has opened it, so the effect
    // starts on "default" and is switched to a random sequence here.
    const std::int32_t n = static_cast<std::int32_t>(opened->sequences().size());
    const std::int32_t i = std::clamp(saturateFloatToInt32(drawRange(0.0f, static_cast<float>(n))), 0, n - 1);
    const String chosen = opened->sequences()[static_cast<std::size_t>(i)].name;
    carrier->sequenceName = chosen;
    carrier->setSequence(chosen);
}

// Draws blood with this entity's own sprite instead of a carrier, attached to the target. With
// followTarget it starts at the target's position; otherwise it tries a splash behind the target,
// as seen from the attacker.
void CombatFX::spawnBloodTrail(const CombatMessage& attack, bool followTarget) {
    type = kBloodTrail;
    message = attack;
    mapFlags = displayBitsFor(mapFlags, message.target);
    Entity* target = liveEntity(message.target);
    if (target == nullptr) {
        remove();
        return;
    }
    setAttached(message.target);
    if (!takeSprite(kBloodTrails, 264)) return;
    const String chosen = drawSequenceName();
    if (!chosen.empty()) setSequence(chosen);
    Vector3 at = target->worldPosition();
    if (!followTarget) {
        const Vector3 away = target->worldPosition() - shown(message.attacker)->worldPosition();
        const float length = away.length();
        const Vector3 unit = length > 0.0f && std::isfinite(length) ? away * (1.0f / length) : Vector3();
        // Two units past the target, then up to 0.75 either way in x and z: an attacker at x 0 and
        // a target at x 5 give a splash around x 7. If something blocks the way there, the trail
        // stays at the target's position.
        Vector3 splash = target->worldPosition() + unit * 2.0f;
        splash.x += drawRange(-0.75f, 0.75f);
        splash.z += drawRange(-0.75f, 0.75f);
        if (!attack::blockSearch(target->worldPosition(), splash, target, nullptr).blocked) at = splash;
    }
    const String colourOf = target->isCyborgGeneral() ? String("Robot") : target->itemType;
    tints[Base] = TintEntry{bloodColour(colourOf), 1.0f, 1.0f};
    const bool small = target->getSizeClass() == "small";
    const bool big = message.damage >= 20;
    // The starting frame depends on size and damage, 20 or more counting as big: a small target
    // draws from 2 to 4 on big damage and 4 to 6 otherwise, larger ones from 0 to 3 and 2 to 5.
    const float lo = small && big ? 2.0f : (small ? 4.0f : (big ? 0.0f : 2.0f));
    const float hi = small && big ? 4.0f : (small ? 6.0f : (big ? 3.0f : 5.0f));
    // The lower bound of 0 matters because a negative value would wrap to a large frame number in
    // 16 bits.
    sequenceFrame = static_cast<std::uint16_t>(std::max(0, saturateFloatToInt32(drawRange(lo, hi))));
    nextEngineThink = entityclock::worldSeconds() + drawRange(10.0f, 20.0f);
    if (placeable(at)) setWorldPosition(at);
    updateMapCells();
    updateDirectionFrame();
}

// Needs a body that exists and is dead; otherwise the effect removes itself. The pool remembers
// the body in its message but is not attached to it.
void CombatFX::spawnBloodPool(EntityHandle handle) {
    type = kBloodPool;
    mapFlags = displayBitsFor(mapFlags, handle);
    Entity* body = liveEntity(handle);
    if (body == nullptr || body->isAlive()) {
        remove();
        return;
    }
    message.target = handle;
    if (!takeSprite(kBloodPools, 339)) return;
    const String chosen = drawSequenceName();
    if (!chosen.empty()) setSequence(chosen);
    const String size = body->getSizeClass();
    // Small bodies stop the pool after frame 3 and normal ones after 6; other sizes get 0, which
    // sets no limit in think().
    lastFrame = size == "small" ? 3 : (size == "normal" ? 6 : 0);
    const String colourOf = body->isCyborgGeneral() ? String("Robot") : body->itemType;
    tints[Base] = TintEntry{bloodColour(colourOf), 1.0f, 1.0f};
    setWorldPosition(body->worldPosition());
    updateMapCells();
}

// ---- Stored forms ---------------------------------------------------------------------------

void CombatFX::describeFields(EntityStream& s) {
    Entity::describeFields(s);
    s.transferInt("Type", type, 0, KindInt, 0);
    s.transferFloat("X", aim.x, 0.0f, KindFloat, 0);
    s.transferFloat("Y", aim.y, 0.0f, KindFloat, 0);
    s.transferFloat("Z", aim.z, 0.0f, KindFloat, 0);
    s.transferInt("NumFlames", numFlames, 0, KindInt, 0);
    s.transferInt("LastFrame", lastFrame, 0, KindInt, 0);
    flags = static_cast<std::uint16_t>(flags | 1);
}

void CombatFX::writeTagged(BOStream& out) {
    StreamHeader(String(kTag), 1).write(out);
    message.write(out);
}

// An ended stream, a failed header or another tag leaves the message as it was.
void CombatFX::readTagged(BIStream& in) {
    if (in.peek() < 0) return;
    StreamHeader head;
    head.read(in);
    if (in.failed() || !(head.tag == kTag)) return;
    message.read(in);
}

// The reading order must match the writing order below: version, base entity, type, aim, message,
// flames, last frame. A change to that layout needs a new kBinaryVersion.
void CombatFX::serialise(EntityBinaryStream& pair) {
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        if (!entityfiles::readBinaryVersion(in, kBinaryVersion)) return;
        Entity::serialise(pair);
        if (in.failed()) return;
        std::int32_t kind = 0, flames = 0, last = 0;
        Vector3 point;
        // Read into a copy, so that a message that breaks off halfway does not damage the one
        // held.
        CombatMessage carried = message;
        in.readInt(kind);
        in.readFloat(point.x);
        in.readFloat(point.y);
        in.readFloat(point.z);
        if (in.failed() || !carried.read(in)) {
            in.setState(Stream::kFail);
            return;
        }
        in.readInt(flames);
        in.readInt(last);
        // A record cut short leaves the effect as it was.
        if (in.failed()) return;
        type = kind;
        // The base entity has been read by now, so its position can stand in for an aim point that
        // cannot be placed.
        aim = placeable(point) ? point : worldPosition();
        message = carried;
        numFlames = flames;
        lastFrame = last;
    } else if (pair.output != nullptr) {
        BOStream& out = *pair.output;
        out.writeInt(kBinaryVersion);
        Entity::serialise(pair);
        out.writeInt(type);
        out.writeFloat(aim.x);
        out.writeFloat(aim.y);
        out.writeFloat(aim.z);
        message.write(out);
        out.writeInt(numFlames);
        out.writeInt(lastFrame);
    } else {
        return;
    }
    flags = static_cast<std::uint16_t>(flags | 1);
}

// ---- Characters ----------------------------------------------------------------------------

void installCombatEffects() {
    Actor::CombatEffectHook& hook = Actor::combatEffectHook();
    if (hook) return;
    hook = [](Actor&, const CombatMessage& hit, bool spatter) {
        CombatFX* effect = CombatFX::createRegistered();
        if (effect == nullptr) return;
        if (spatter) {
            effect->spawnBloodTrail(hit, false);
        } else {
            effect->spawnBloodSpurt(hit);
        }
    };
}
