/*
 * Takes a breakable from its hum to its wreck, and carries its fields through the binary and the
 * tagged form. Hit points alone decide whether it is intact. A hit that uses them up leads from
 * takeDamage through explode and the blast code to explodeHere, which plays the destruction, may
 * flatten the body and then strikes, with computeBlastDamage filling in the message for a living
 * victim. Steps that can run other entities' code are followed by a fresh lookup by handle, since
 * the breakable may be gone by then. Both stored forms end by restoring the intact look where the
 * entity file rules ask for it.
 */
#include "game/entity/unusable/Breakable.h"

#include <cmath>

#include "common/ToolBarValues.h"
#include "engine/math/Saturate.h"
#include "engine/report/ErrorReporter.h"
#include "engine/sound/SoundManager.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/core/GameData.h"
#include "game/core/Tables.h"
#include "game/entity/EntityBlast.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/EntityStream.h"
#include "game/entity/GodMode.h"
#include "game/entity/actor/ActorSounds.h"
#include "game/entity/combat/Messages.h"
#include "game/world/World.h"
#include "game/world/Zone.h"

namespace {

/// The number of the last breakable explosion sound, shared by all breakables.
std::int32_t lastExplosionSound = 0;

String decimal(std::int32_t n) {
    String text;
    text.format("%d", n);
    return text;
}

// Folds every way of being absent into nullptr: index 0, no World, the null entity, or an entity
// marked deleted but not yet flushed. Callers need just one test.
Entity* live(EntityHandle handle) {
    if (handle.index == 0 || theWorld == nullptr) return nullptr;
    Entity* entity = theWorld->lookup(handle);
    return entity == nullptr || entity == theWorld->getNullEntity() || entity->deleted ? nullptr : entity;
}

std::vector<String> textList(std::initializer_list<const char*> words) {
    std::vector<String> list;
    for (const char* w : words) list.emplace_back(w);
    return list;
}

}  // namespace

Entity* Breakable::ClassTypeBreakable::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Breakable::ClassTypeBreakable::getClassName() { return String("Breakable"); }
std::int32_t Breakable::ClassTypeBreakable::getClassFlags() { return kPlaceable; }

Breakable::ClassTypeBreakable& Breakable::classType() {
    static ClassTypeBreakable type;
    return type;
}

Breakable* Breakable::createUnregistered() { return createOfClass<Breakable>(classType(), false); }
Breakable* Breakable::createRegistered() { return createOfClass<Breakable>(classType(), true); }

// The chosen word is kept in itemType and becomes the start of a sound file name: "Turbine" hums
// with "TurbineDefault.wav" and dies with "TurbineDeath.wav". Renaming a word here therefore means
// renaming its sounds.
const std::vector<String>& Breakable::soundKinds() {
    static const std::vector<String> kinds =
        textList({"none", "DieselGenerator", "EmbryoTank", "Generator", "IndustrialSwitch", "JammingTower", "LPGTank",
                  "MetalPress", "RbtCompTerm", "RbtDockingStn", "RbtPowerNodes", "Reactor", "Still", "terminalAccess",
                  "Turbine"});
    return kinds;
}

Breakable::Breakable() { className = String("Breakable"); }

void Breakable::initDefaults() {
    // The base goes first, because the lines below replace some of its values and add a bit to its
    // renderFlags.
    Entity::initDefaults();
    itemType = String("Object");
    // Looked up from itemType, so it has to follow the assignment above.
    attributes.traits[Traits::Race] = gameData().findRaceIndex(itemType);
    minDamage = 0;
    maxDamage = 0;
    baseDamageType = String("normal");
    specialDamageType = String("normal");
    ammoVariant = String("None");
    damageRadius = 0.0f;
    isMetal = false;
    etherealOnDeath = true;
    // The map renderer draws breakables with their own rule.
    renderFlags = static_cast<std::uint8_t>(renderFlags | 8);
}

void Breakable::start() {
    Entity::start();
    // A breakable started with no hit points is already a wreck and stays silent.
    if (isAlive()) hum();
}

void Breakable::onExpired() {
    // Refilled before the alive test below. Where the maximum is 0 the breakable stays dead and
    // does not hum.
    status.hitPoints = attributes.derived.getByName(String("maxHitPoints"));
    setSequence(String("default"));
    if (isAlive()) hum();
}

void Breakable::hum() {
    const float at[3] = {worldPosition().x, worldPosition().y, worldPosition().z};
    const float still[3] = {0.0f, 0.0f, 0.0f};
    // The voice key comes from the handle and is the same one explodeHere uses for the destruction
    // sounds.
    soundManager().play3D(entityVoiceKey(ownHandle), String(kGameSoundFolder) + itemType + "Default.wav", at, still,
                          7.0f, 20.0f, true, 5);
}

void Breakable::takeDamage(const CombatMessage& hit) {
    // A wreck takes no more hits, so one life leads to one explosion from here.
    if (!isAlive()) return;
    // Nobody's side is spared here: with god mode on every hit breaks it.
    status.hitPoints = hitPointsAfterHit(status.hitPoints, hit.damage, false);
    // The hit is const, so a copy is posted. It goes out before the alive test, which puts the
    // fatal hit's message ahead of the explosion.
    CombatMessage posted = hit;
    posted.post();
    if (!isAlive()) explode();
}

void Breakable::explode() {
    if (isAlive()) return;
    // The cast holds because the handle is this breakable's own. The call may be queued and run
    // later, so explodeHere tests again whether the breakable is still dead.
    blast::explodeNested(ownHandle, [](Entity& entity) { static_cast<Breakable&>(entity).explodeHere(); });
}

std::int32_t Breakable::drawExplosionSound() {
    std::int32_t n = 0;
    do {
        // The mask drops the sign, so the remainder cannot be negative: a draw of -1 becomes
        // 32767, leaves 3 and gives sound 4. If 4 was also the last sound, it draws again, so one
        // call may use up several numbers.
        n = (actorSoundOutput().drawRandom() & 0x7FFF) % 4 + 1;
    } while (n == lastExplosionSound);
    lastExplosionSound = n;
    return n;
}

void Breakable::resetExplosionSoundForTests() { lastExplosionSound = 0; }

void Breakable::flatten() {
    const float w = static_cast<float>(farCorner.x - position.x) * 0.25f;
    const float d = static_cast<float>(farCorner.z - position.z) * 0.25f;
    // A quarter of the footprint is halved and negated: 40 by 20 units give w = 10 and d = 5,
    // hence an offset of -5 and -2.5.
    drawingOffset = Vector3(-w / 2.0f, 0.0f, -d / 2.0f);
    farCorner.y = position.y;
    // Collision and line searches pass through the wreck.
    flags = static_cast<std::uint16_t>(flags | 1);
    // Comes last so that the map cells are worked out from the flattened box and the new flag.
    if (isOnMap()) updateMapCells();
}

void Breakable::explodeHere() {
    if (isAlive() || theWorld == nullptr) return;
    // Copied to a local because the flash and the strike may remove this object, after which its
    // members must not be read.
    const EntityHandle self = ownHandle;
    const std::int32_t key = entityVoiceKey(self);
    setSequence(String("Death"));
    ActorSoundOutput& sounds = actorSoundOutput();
    sounds.play3D(key, String(kGameSoundFolder) + itemType + "Death.wav", worldPosition(), false, 4);
    // Whether the key is playing tells if the sound was found. The order is the kind's "Death",
    // then its "Death1", then a numbered metal or debris explosion; the number is drawn only when
    // both of the kind's own sounds are missing.
    if (!soundManager().isPlaying(key)) {
        sounds.play3D(key, String(kGameSoundFolder) + itemType + "Death1.wav", worldPosition(), false, 4);
        if (!soundManager().isPlaying(key)) {
            const std::int32_t n = drawExplosionSound();
            sounds.play3D(
                key, String(kGameSoundFolder) + (isMetal ? "MetalExplosion" : "DebrisExplosion") + decimal(n) + ".wav",
                worldPosition(), false, 4);
        }
    }
    blast::flash(worldPosition(), self);
    // Compares pointers without touching a member, so it holds even if the flash removed this
    // breakable or its handle now leads elsewhere.
    if (live(self) != this) return;
    if (etherealOnDeath) flatten();
    // Written as a negation so that a radius that is not a number also ends here.
    if (!(damageRadius > 0.0f)) return;
    blast::strike(worldPosition(), damageRadius, [self](CombatMessage& m, Entity& victim) {
        // The handle is captured, not the object, and looked up for each victim, as an earlier
        // victim's own explosion may have removed the source. The cast passes a null lookup
        // through as null.
        auto* source = dynamic_cast<Breakable*>(live(self));
        if (source == nullptr || !victim.isAlive()) return false;
        source->computeBlastDamage(m, victim.getHandle());
        return true;
    });
}

void Breakable::computeBlastDamage(CombatMessage& m, EntityHandle victimHandle) {
    m.attacker = ownHandle;
    m.weapon = ownHandle;
    m.target = victimHandle;
    m.rounds = 1;
    m.origin = worldPosition();
    m.aimPoint = worldPosition();
    m.bodyLocation = Tables::findBodyLocation(String("None"));
    const float damageMultiplier = Tables::getAmmoDamageMultiplier(ammoVariant);
    const float armour = Tables::getAmmoArmourMultiplier(ammoVariant);
    std::int32_t threshold = 0;
    std::int32_t resistance = 0;
    if (Entity* victim = live(victimHandle)) {
        const Attributes& record = victim->getAttributes();
        // The names are built from the damage type: "fire" reads "fireThresh" and "fireResist".
        // Both stay 0 when the victim is gone.
        threshold = record.derived.getByName(baseDamageType + "Thresh");
        resistance = record.derived.getByName(baseDamageType + "Resist");
    }
    // The roll needs the World's generator; without a World the message keeps the damage it came
    // with.
    if (theWorld == nullptr) return;
    const std::int32_t roll =
        saturateFloatToInt32(theWorld->getRandom().range(static_cast<float>(minDamage), static_cast<float>(maxDamage)));
    m.damage = blast::blastDamage(roll, damageMultiplier, armour, threshold, resistance);
}

std::int32_t Breakable::getQuantity(const QuantityType& quantity, const Zone& zone) {
    const String& kind = quantity.quantity;
    const bool inZone = zone.name == "Anywhere" || zone.containsEntity(ownHandle);
    // Deaths are counted wherever the breakable stands, while the two kinds below also require it
    // to be in the zone.
    if (kind == "Deaths") return isAlive() ? 0 : 1;
    if (kind == "Alive") return isAlive() && inZone ? 1 : 0;
    if (kind == "Attribute") {
        if (!inZone) return 0;
        if (quantity.second == "hitPoints") {
            const std::int32_t most = attributes.derived.getByName(String("maxHitPoints"));
            // A breakable without hit points has no share of them.
            if (most == 0) return 0;
            // Hit points are given as a percentage, so 5 of 20 gives 25; other attributes come
            // back as stored. Working in double keeps the multiplication by 100 from overflowing.
            return saturateFloatToInt32(static_cast<double>(status.hitPoints) * 100.0 / most);
        }
        return status.getValue(quantity.second);
    }
    print("Unknown quantity type %s", kind.c_str());
    return 0;
}

void Breakable::serialise(EntityBinaryStream& pair) {
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        // The version is read before anything else, and one that is not accepted ends the reading
        // with no field touched.
        if (!entityfiles::readBinaryVersion(in, kBinaryVersion)) return;
        Entity::serialise(pair);
        if (in.failed()) return;
        float radius = 0.0f;
        std::int32_t least = 0, most = 0;
        String base, special, variant;
        // These reads must keep the order of the writes in the other branch, since the values
        // carry no names. A change of order or type on one side needs the same on the other.
        in.readFloat(radius);
        in.readInt(least);
        in.readInt(most);
        in.readString(base);
        in.readString(special);
        in.readString(variant);
        Attributes record;
        ActorStatus current;
        readAttributes(in, record);
        readActorStatus(in, current);
        // A record cut short leaves the breakable as it was.
        if (in.failed()) return;
        // A radius that is infinite or not a number becomes 0, which explodeHere takes as no
        // blast.
        damageRadius = std::isfinite(radius) ? radius : 0.0f;
        minDamage = least;
        maxDamage = most;
        baseDamageType = base;
        specialDamageType = special;
        ammoVariant = variant;
        attributes = record;
        status = current;
        // Has to follow the assignment of status, because the intact look depends on the hit
        // points just read.
        if (entityfiles::rebuildsShownState(true)) showIntactState();
    } else if (pair.output != nullptr) {
        BOStream& out = *pair.output;
        out.writeInt(kBinaryVersion);
        Entity::serialise(pair);
        out.writeFloat(damageRadius);
        out.writeInt(minDamage);
        out.writeInt(maxDamage);
        out.writeString(baseDamageType);
        out.writeString(specialDamageType);
        out.writeString(ammoVariant);
        writeAttributes(out, attributes);
        writeActorStatus(out, status);
    }
}

void Breakable::showIntactState() {
    // A wreck keeps the sequence it was stored with.
    if (isAlive()) setSequence(String("default"));
}

void Breakable::describeFields(EntityStream& s) {
    static const std::vector<String> bases = textList({"normal", "energy", "fire", "gas", "explode", "electrical"});
    static const std::vector<String> specials = textList({"normal", "knockover", "stun", "poison", "radiation"});
    std::vector<String> variants;
    // The variants come from the tables and are gathered just for these two modes; in others the
    // choice below gets an empty list.
    if (s.mode == EntityStream::Apply || s.mode == EntityStream::Describe) Tables::listAmmoVariants(variants);
    s.beginSection("Breakables");
    s.transferFloat("Damage Radius", damageRadius, 0.0f, KindFloat, 2);
    if (!std::isfinite(damageRadius)) damageRadius = 0.0f;
    s.transferInt("Min Damage", minDamage, 0, KindInt, 2);
    s.transferInt("Max Damage", maxDamage, 0, KindInt, 2);
    // The first factor is the number of words in the list, 6 here, 5 for the special types and 15
    // for the sound kinds, so adding a word means raising it too.
    s.transferChoice("Damage Base Type", baseDamageType, "normal", bases, 6 * 18 + 5, 2);
    s.transferChoice("Damage Special Type", specialDamageType, "normal", specials, 5 * 18 + 5, 2);
    s.transferChoice("Ammo Variant", ammoVariant, "None", variants, 12 * 18 + 5, 2);
    s.transferBool("Ethereal On Death", etherealOnDeath, true, KindBool, 2);
    s.beginSection("Sound");
    s.transferChoice("Sound Type", itemType, "none", soundKinds(), 15 * 18 + 5, 2);
    s.transferBool("Is Metal", isMetal, false, KindBool, 2);
    s.beginGroup("Attributes");
    s.transferStruct("Attributes", &attributes, true);
    s.beginGroup("Current Attributes");
    s.transferStruct("Current Attributes", &status, true);
    Entity::describeFields(s);
    // Left to the end, when the status that decides between intact and wrecked has been
    // transferred.
    if (entityfiles::rebuildsShownState(entityfiles::fillsFields(s))) showIntactState();
}
