// The actor's sounds: one dispatcher chooses from the event code, the action,
// the posture and the body, and composes a name under "sound/game/" from the
// race's sound type, the sex, the armour and the floor. Numbered variants are
// drawn from the sound manager's generator, so sound never moves the World's
// random sequence.
#include "game/entity/actor/ActorSounds.h"

#include <array>
#include <cstdlib>

#include "engine/report/ErrorReporter.h"
#include "engine/sound/SoundManager.h"
#include "game/core/Appearance.h"
#include "game/core/GameData.h"
#include "game/core/Tables.h"
#include "game/core/WeaponMode.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorInternal.h"
#include "game/entity/actor/ActorNames.h"
#include "game/world/World.h"

namespace {

constexpr const char* kSoundSource = "game/entity/actor/actor-sound";
constexpr const char* kFolder = "sound/game/";
/// Map flag bit of an actor whose footsteps are heard.
constexpr std::uint8_t kFootstepFlag = 0x10;

// Event codes.
[[maybe_unused]] constexpr std::int32_t kDeathCode = 0;
constexpr std::int32_t kReloadFirst = 1;
constexpr std::int32_t kReloadSecond = 2;
constexpr std::int32_t kOutOfAmmo = 3;
constexpr std::int32_t kMoveStart = 4;
constexpr std::int32_t kStop = 5;
constexpr std::int32_t kGetUp = 6;
constexpr std::int32_t kFall = 7;
constexpr std::int32_t kHitVoiceCode = 8;
constexpr std::int32_t kFallenState = 9;
constexpr std::int32_t kHitByAttack = 10;
constexpr std::int32_t kRustle = 11;
constexpr std::int32_t kRicochet = 12;
// The one code on which playAttackSound() makes a sound. Any other code that reaches it is
// ignored.
constexpr std::int32_t kAttackFrame = -44;

// Distance presets of the sound manager.
constexpr std::int32_t kVoicePreset = 1;
constexpr std::int32_t kRicochetPreset = 2;
constexpr std::int32_t kAttackPreset = 3;
constexpr std::int32_t kBodyPreset = 4;
constexpr std::int32_t kActionPreset = 6;
constexpr std::int32_t kStepPreset = 8;

// Percentages set on the actor's voice key after a step has started. Sneaking takes precedence
// over walking.
constexpr std::int32_t kSneakVolume = 40;
constexpr std::int32_t kWalkVolume = 75;

ActorSoundOutput defaultOutput;
// Not null at any time, since setActorSoundOutput() replaces null with the default. The pointer is
// not owned, so an installed output must outlive its use.
ActorSoundOutput* installedOutput = &defaultOutput;

struct VariantRange {
    std::int32_t low;
    std::int32_t high;
};

// Inclusive ranges indexed by the SoundVariant value, so the rows must stay in that enum's order.
// A low of 0 is deliberate for the fall and hit voices: their callers play nothing when 0 is
// drawn.
constexpr std::array<VariantRange, 9> kRanges = {{
    {1, 2},  // rustle
    {1, 2},  // ricochet
    {1, 3},  // punch and kick
    {1, 4},  // footstep
    {0, 5},  // fall voice
    {0, 5},  // hit voice
    {1, 3},  // death voice
    {1, 3},  // impact
    {1, 2},  // body fall
}};
// Shared by all actors, so the no-repeat rule holds across them. Starting at 0 also means the
// first fall or hit voice drawn cannot be the silent 0.
std::array<std::int32_t, 9> lastVariant{};

using actorinternal::entityOrNull;

// With no entity the material is empty, and the reload or out-of-ammo name is then just the bare
// action word.
String soundMaterialOf(EntityHandle handle) {
    Entity* entity = entityOrNull(handle);
    return entity != nullptr ? entity->getSoundMaterial() : String();
}

String number(std::int32_t n) {
    String text;
    text.format("%d", n);
    return text;
}

// A race outside the table gives an empty type instead of an out-of-range read.
String raceSoundType(std::int32_t race) {
    const std::vector<String>& types = gameData().soundTypes;
    if (race < 0 || static_cast<std::size_t>(race) >= types.size()) return String();
    return types[static_cast<std::size_t>(race)];
}

bool isAnyOf(const String& word, std::initializer_list<const char*> words) {
    for (const char* w : words) {
        if (word == w) return true;
    }
    return false;
}

}  // namespace

// ---- Output and variants ---------------------------------------------------------------

void ActorSoundOutput::play3D(std::int32_t owner, const String& name, const Vector3& position, bool loop,
                              std::int32_t preset) {
    const float at[3] = {position.x, position.y, position.z};
    const float still[3] = {0.0f, 0.0f, 0.0f};
    soundManager().play3D(owner, name, at, still, 0.0f, 0.0f, loop, preset);
}
void ActorSoundOutput::freeVoice(std::int32_t owner) { soundManager().freeVoice(owner); }
void ActorSoundOutput::setVolume(std::int32_t owner, std::int32_t percent) { soundManager().setVolume(owner, percent); }
std::int32_t ActorSoundOutput::drawRandom() { return soundManager().drawRandom(); }

// Null restores the default output. The return value is the output that was installed before, so a
// caller can put it back afterwards.
ActorSoundOutput* setActorSoundOutput(ActorSoundOutput* output) {
    ActorSoundOutput* previous = installedOutput;
    installedOutput = output != nullptr ? output : &defaultOutput;
    return previous;
}

ActorSoundOutput& actorSoundOutput() { return *installedOutput; }

// Draws within the kind's range and draws again while the result equals the last one. For the
// range 0 to 5 a raw 13 gives 13 % 6 = 1, redrawn if 1 came last. drawRandom() must give
// non-negative values that change between calls, or the result leaves the range or the loop does
// not end.
std::int32_t drawSoundVariant(SoundVariant kind) {
    const auto index = static_cast<std::size_t>(kind);
    const VariantRange range = kRanges[index];
    const std::int32_t span = range.high - range.low + 1;
    std::int32_t n = 0;
    do {
        n = range.low + actorSoundOutput().drawRandom() % span;
    } while (n == lastVariant[index] && span > 1);
    lastVariant[index] = n;
    return n;
}

void resetSoundVariantsForTests() { lastVariant.fill(0); }

// ---- Name parts ------------------------------------------------------------------------

namespace {

std::int32_t raceOf(Actor& actor) { return actor.sheet.current.traits[Traits::Race]; }

/// Plays a name under the sound folder at the actor; owner 0 keeps no voice record.
void playAt(Actor& actor, const String& name, std::int32_t preset, bool ownKey = true, bool loop = false) {
    // Sounds with the actor's own key can later be freed by the stop code or have their volume
    // set. Those played with owner 0 cannot be reached that way.
    const std::int32_t owner = ownKey ? entityVoiceKey(actor.getHandle()) : 0;
    actorSoundOutput().play3D(owner, kFolder + name + ".wav", actor.worldPosition(), loop, preset);
}

}  // namespace

// The special bodies are tested before the race, so their names win over the race's sound type.
// All humanoid races share "Human" here, while getVoicePrefix() tells them apart by type, sex and
// voice number.
String Actor::getSoundPrefix() {
    const std::int32_t race = raceOf(*this);
    if (race < 0) return String();
    if (isBrainJar()) return String("Brain");
    if (isTzd()) return String("ZUL");
    if (isIronMarshal()) return String("IronMar");
    if (!isGunTurret()) return isHumanoidRaceIndex(race) ? String("Human") : raceSoundType(race);
    return String(isPopupTurret() ? "RBTPopupTurret" : "Turret");
}

// Humanoids get a numbered voice taken from the handle index, so an actor keeps the same voice
// without storing it. A male of type "Normal" with index 13 gets 13 % 8 + 1 = 6, hence "NormalM6".
String Actor::getVoicePrefix() {
    const std::int32_t race = raceOf(*this);
    if (race < 0) return String();
    if (isBrainJar()) return String("Brain");
    if (isTzd()) return String("ZUL");
    if (isIronMarshal()) return String("IronMar");
    const String type = raceSoundType(race);
    if (!isHumanoidRaceIndex(race)) return type;
    String sex = isFemale() ? "F" : "M";
    std::int32_t voices = 0;
    // These two types use the male letter and two voices whatever the actor's sex.
    if (type == "Brakka" || type == "Sereth") {
        sex = "M";
        voices = 2;
    } else if (type == "Normal") {
        voices = isMale() ? 8 : 4;
    } else if (type == "Heavy") {
        voices = isMale() ? 6 : 1;
    } else {
        voices = isMale() ? 5 : 3;
    }
    // Each branch above sets voices to at least 1, which the modulo relies on. Adding a type with
    // no voices would divide by zero.
    return type + sex + number(getHandle().index % voices + 1);
}

// Types not named here come back unchanged. Creatures depend on that, as playFootstepSound()
// builds their movement sound from this result and the action name.
String Actor::getWeightClass() {
    const std::int32_t race = raceOf(*this);
    if (race < 0) return String("Normal");
    if (isTzd()) return String("ZUL");
    const String type = raceSoundType(race);
    if (type == "Brakka" || type == "RBTHum") return String("Heavy");
    if (type == "Sereth" || type == "Vorrak") return String("Normal");
    return type;
}

// Goes from the most specific source to the least: special body, worn armour, the actor's own item
// type, then flesh or "Pow". Armour of a kind not listed falls through to the body instead of
// ending the search.
String Actor::getSoundMaterial() {
    if (isIronMarshal()) return String("Pow");
    if (isBrainJar() || isGunTurret()) return String("Metal");
    if (Entity* armour = liveEntity(getHandItem(2))) {
        const String& kind = armour->itemType;
        if (isAnyOf(kind, {"Leather", "Raider", "Hollox", "Sereth"})) return String("Leath");
        // "Reclaimer" is the armour of the second faction.
        if (isAnyOf(kind, {"Metal", "Environmental", "Brakka", "Reclaimer"})) return String("Metal");
        if (kind == "Power") return String("Pow");
    }
    if (isAnyOf(itemType, {"Raider", "RaiderLarge", "RaiderHuge"})) return String("Leath");
    if (isAnyOf(itemType, {"Reclaimer", "ReclaimerHuge"})) return String("Metal");
    return String(isOrganic() ? "Flesh" : "Pow");
}

// Only sets the count and the delay. No sound is played here.
void Actor::makeNoise(std::int32_t count) {
    ricochetSounds = count;
    ricochetDelay = 8;
}

// ---- The dispatcher --------------------------------------------------------------------

void Actor::playSoundEvent(std::int32_t code) {
    using namespace actornames;
    const std::int32_t own = entityVoiceKey(getHandle());
    // The first matching branch wins, so the order is the priority. Codes and actions are mixed:
    // an out-of-ammo code that arrives while the actor is arming plays the arming sound, because
    // that test comes first.
    if (code == kStop) {
        actorSoundOutput().freeVoice(own);
    } else if (code == kGetUp || code == kFall) {
        playFallSound(code);
    } else if (isKnockedDown() && code == kFallenState) {
        // This code starts no fall sound of its own. It lets playFallSound() deliver a voice that
        // is still pending.
        playFallSound(kFallenState);
    } else if (currentAction == kBurrowIn) {
        playAt(*this, String("RbtScurBurrIn"), kActionPreset);
    } else if (currentAction == kBurrowOut) {
        playAt(*this, String("RbtScurBurrOut"), kActionPreset);
    } else if (currentAction == kArming) {
        playAt(*this, getSoundPrefix() + "Arming", kActionPreset);
    } else if (currentAction == kUnarming) {
        playAt(*this, getSoundPrefix() + "Unarming", kActionPreset);
    } else if (code == kOutOfAmmo) {
        playAt(*this, soundMaterialOf(getActiveHandSlot()) + "OutofAmmo", kActionPreset);
    } else if (code == kHitByAttack) {
        playImpactSound();
    } else if (code == kRustle) {
        // Silent until a material has been stored in lastSoundName, since the name is built around
        // it: "Leath" and variant 2 give "rustle_LeathRustle2".
        if (!lastSoundName.empty()) {
            playAt(*this, "rustle_" + lastSoundName + "Rustle" + number(drawSoundVariant(SoundVariant::Rustle)),
                   kActionPreset);
        }
    } else if (code == kRicochet) {
        // If the target is gone the sound comes from the aim point. It plays at the place struck,
        // not at the shooter, and with owner 0 it leaves the actor's voice key alone.
        const Entity* target = liveEntity(currentAttack.target);
        const Vector3 at = target != nullptr ? target->worldPosition() : currentAttack.aimPoint;
        actorSoundOutput().play3D(0, kFolder + ("rico" + number(drawSoundVariant(SoundVariant::Ricochet))) + ".wav", at,
                                  false, kRicochetPreset);
    } else if (code == kReloadFirst || code == kReloadSecond) {
        // The first reload code reads hand slot 0 and the second reads slot 1, whichever hand is
        // active.
        playAt(*this, soundMaterialOf(getHandItem(code == kReloadFirst ? 0 : 1)) + "Reload", kActionPreset);
    } else if (currentAction == kRecoil || code == kHitVoiceCode) {
        playHitVoice();
    } else if (currentAction == kMagic) {
        if (isHumanoidRaceIndex(raceOf(*this))) {
            lastSoundName = getSoundMaterial();
            // Calls the dispatcher again with the rustle code. This ends after one step because
            // the rustle branch stands before the magic branch, although the action is still
            // magic.
            playSoundEvent(kRustle);
        } else {
            playAt(*this, getSoundPrefix() + "Magic", kActionPreset, false);
        }
    } else if (currentAction == kPickup) {
        playAt(*this, getSoundPrefix() + "Pickup", kActionPreset);
    } else if (currentAction == kFidget) {
        playAt(*this, getSoundPrefix() + "Fidget", kActionPreset);
    } else if (currentAction == kDodgeOne || currentAction == kDodgeTwo) {
        playAt(*this, getSoundPrefix() + "Dodge", kActionPreset);
    } else if (posture == kDeath && makeDead == 0) {
        playDeathSound();
    } else if (currentAction == kAttack) {
        playAttackSound(code);
    } else if (isMoving()) {
        playFootstepSound(code);
    }
}

// ---- The sound routines ----------------------------------------------------------------

void Actor::playAttackSound(std::int32_t code) {
    using namespace actornames;
    // The attack branch of the dispatcher passes on whatever code arrived, so the choice of the
    // right frame is made here.
    if (code != kAttackFrame || currentAction != kAttack) return;
    // A weapon gone since the attack began has nothing left to sound like.
    Entity* weapon = liveEntity(currentAttack.weapon);
    if (weapon == nullptr) return;
    const String material = weapon->getSoundMaterial();
    const bool unarmed = weapon->itemType == "Unarmed";
    // A weapon with a magazine but no sound material is reported and stays silent. Unarmed attacks
    // are exempt, as their names below do not use the material.
    if (material == "None" && weapon->getMagazineCapacity() > 0 && !unarmed) {
        reportWarning(kSoundSource, 370, "weapon: %s has no sound type", weapon->displayName.c_str());
        return;
    }
    const String animation = weapon->getCurrentWeaponMode().animationName;
    if (!unarmed) {
        playAt(*this, Tables::attackSoundName(material, animation) + "2", kAttackPreset);
        return;
    }
    String name;
    const std::int32_t race = raceOf(*this);
    if (isIronMarshal()) {
        static constexpr std::array<std::array<const char*, 2>, 6> kMarshal = {{{"One", "IronMarAttack1"},
                                                                                {"Two", "IronMarAttack2"},
                                                                                {"Three", "IronMarAttack3"},
                                                                                {"Four", "rocketlauncherSingle1"},
                                                                                {"Single", "sniperSingle2"},
                                                                                {"Burst", "heavyburst2"}}};
        for (const auto& row : kMarshal) {
            if (animation == row[0]) name = row[1];
        }
    } else if (isHumanoidRaceIndex(race)) {
        // A humanoid's punch goes by the actor's own itemType, and the variant is added for
        // punches and kicks alike, as in "PunchLight3" or "Kick1".
        if (animation == "One") name = itemType == "Brakka" ? "PunchHeavy" : "PunchLight";
        if (animation == "Two") name = "Kick";
        name = name + number(drawSoundVariant(SoundVariant::PunchKick));
    } else {
        static constexpr std::array<std::array<const char*, 2>, 6> kCreature = {{{"One", "Attack1"},
                                                                                 {"Two", "Attack2"},
                                                                                 {"Three", "Attack3"},
                                                                                 {"Four", "Attack4"},
                                                                                 {"Single", "AttackSingle"},
                                                                                 {"Burst", "AttackBurst"}}};
        // Creature names join the sound prefix and the attack word, so a turret's "Single" attack
        // becomes "TurretAttackSingle".
        name = getSoundPrefix();
        for (const auto& row : kCreature) {
            if (animation == row[0]) name = name + row[1];
        }
    }
    playAt(*this, name, kAttackPreset);
}

void Actor::playFootstepSound(std::int32_t code) {
    using namespace actornames;
    if (!isMoving() || (mapFlags & kFootstepFlag) == 0) return;
    String weight = getWeightClass();
    const std::int32_t race = raceOf(*this);
    // "Gearframe" and "Vorrak" actors are not humanoid by this test but still use the numbered
    // footsteps of the other branch.
    if (!isHumanoidRaceIndex(race) && itemType != "Gearframe" && itemType != "Vorrak") {
        // A creature: one looping sound for the whole move, which the stop code ends.
        if (code != kMoveStart) return;
        // Looped under the actor's own key, which is what lets the stop code free it. Starting it
        // on any code but the move start would restart the loop during the move.
        playAt(*this, weight + currentAction, kStepPreset, true, true);
    } else {
        // Only a step on the ground asks the map what lies underneath.
        const String stem = footstepSoundStem(isClimbing() ? -1 : getFloorType());
        playAt(*this, stem + number(drawSoundVariant(SoundVariant::Footstep)), kStepPreset);
    }
    // Must follow the play call, because the volume is set on the voice key under which the step
    // was just started. It applies to the creature loop as well.
    if (sneakLinkLive()) {
        actorSoundOutput().setVolume(entityVoiceKey(getHandle()), kSneakVolume);
    } else if (currentAction == kWalk || isClimbing()) {
        actorSoundOutput().setVolume(entityVoiceKey(getHandle()), kWalkVolume);
    }
}

// Joins stance, weight, body material and floor: a standing "Normal" actor on floor 3 gives
// "StandNormalWood", or "StandNormalMetalWood" with metal armour. The caller appends the variant
// number.
String Actor::footstepSoundStem(std::int32_t floorMaterial) {
    String weight = getWeightClass();
    // Light actors share the footstep names of normal ones.
    if (weight == "Light") weight = "Normal";
    const String stance = isProne() ? "Prone" : "Stand";
    const String material = getSoundMaterial();
    String floor;
    if (isClimbing()) {
        floor = "Ladder";
    } else {
        static constexpr std::array<const char*, 6> kFloors = {"Stone", "Gravel", "Metal", "Wood", "Water", "Snow"};
        // Any floor value outside 0 to 5 falls back to gravel, which also keeps the table read in
        // range.
        floor = floorMaterial >= 0 && floorMaterial < 6 ? kFloors[static_cast<std::size_t>(floorMaterial)] : "Gravel";
    }
    const String body = material == "Flesh" ? String() : material;
    return stance + weight + body + floor;
}

// Works in two stages through stateSoundPending. The fall code plays the body sound and sets the
// flag; the next call, whatever its code, plays the voice and clears it. playHitVoice() and
// playDeathSound() use the same flag, so one they left set makes this call play the voice first.
void Actor::playFallSound(std::int32_t code) {
    if (stateSoundPending != 0) {
        const std::int32_t n = drawSoundVariant(SoundVariant::FallVoice);
        const String text = isIronMarshal() ? String() : number(n);
        // Variant 0 means no cry this time, but the pending flag is cleared all the same.
        if (n != 0) playAt(*this, getVoicePrefix() + "Hit" + text, kVoicePreset);
        stateSoundPending = 0;
        return;
    }
    // Only the fall code leaves a voice pending. Getting up plays its sound and is done.
    if (code == kFall) stateSoundPending = 1;
    const std::int32_t race = raceOf(*this);
    if (code == kGetUp) {
        playAt(*this, getSoundPrefix() + "getup", kBodyPreset, false);
    } else if (code == kFall) {
        if (isCreatureRaceIndex(race)) {
            playAt(*this, getSoundPrefix() + "Hit1", kBodyPreset, false);
        } else if (isHumanoidRaceIndex(race)) {
            playBodyFallSound();
        } else {
            playAt(*this, getSoundPrefix() + "fall", kBodyPreset, false);
        }
    }
}

// The first call only sets the pending flag, and the second plays the voice and clears it.
void Actor::playHitVoice() {
    if (stateSoundPending == 0) {
        // The voice follows one think later.
        stateSoundPending = 1;
        return;
    }
    // Drawn for every race, even those whose name carries no drawn number, because 0 silences them
    // too.
    const std::int32_t n = drawSoundVariant(SoundVariant::HitVoice);
    const std::int32_t race = raceOf(*this);
    String text;
    // Creatures always use voice 2, robots and the iron marshal have no number, and the rest get
    // the drawn one.
    if (isCreatureRaceIndex(race)) {
        text = "2";
    } else if (!isRobotRaceIndex(race) && !isIronMarshal()) {
        text = number(n);
    }
    if (n != 0) playAt(*this, getVoicePrefix() + "Hit" + text, kVoicePreset);
    stateSoundPending = 0;
}

// Called twice for a full death: the first call plays the body or effect sound and sets the
// pending flag, the second plays the cry and clears it. If the flag is already set from a hit or
// fall, the first stage is skipped.
void Actor::playDeathSound() {
    const std::int32_t race = raceOf(*this);
    const String& death = deathType;
    if (stateSoundPending == 0) {
        stateSoundPending = 1;
        if (isHumanoidRaceIndex(race)) {
            if (death.empty()) {
                playBodyFallSound();
            } else {
                playAt(*this, "Human" + death, kActionPreset, false);
            }
        } else if (isCreatureRaceIndex(race)) {
            if (!death.empty()) {
                // Creatures have effect sounds of their own for these three deaths. Any other
                // named death uses the explosion, and an empty one has no effect sound.
                const bool own = isAnyOf(death, {"Melt", "Fire", "Electrify"});
                playAt(*this, "OvrLyMNST" + (own ? death : String("Explode")), kActionPreset, false);
            }
        } else if (!death.empty()) {
            const char* kind = "Explode";
            // "Melt" has no separate sound in this group and shares the fire one.
            if (death == "Melt" || death == "Fire") kind = "Fire";
            if (death == "Electrify") kind = "Electrify";
            playAt(*this, String("OvrLyRBT") + kind, kActionPreset, false);
        }
        return;
    }
    String name;
    if (isBrainJar()) {
        name = "BrainDeath";
    } else if (isHumanoidRaceIndex(race)) {
        name = deathCryStem() + number(drawSoundVariant(SoundVariant::DeathVoice));
    } else {
        // The cry number depends on the death type: 1 for none, 3 for "Electrify", 4 for "Fire", 5
        // for "Melt" and 2 for anything else.
        const char* cry = "2";
        if (death.empty()) cry = "1";
        if (death == "Electrify") cry = "3";
        if (death == "Fire") cry = "4";
        if (death == "Melt") cry = "5";
        name = getVoicePrefix() + cry;
    }
    playAt(*this, name, kVoicePreset);
    stateSoundPending = 0;
}

// Starts from the actor's own voice, so "NormalM6" with an empty death type gives "NormalM6Death",
// to which the caller adds a variant from 1 to 3.
String Actor::deathCryStem() {
    String word = deathType;
    if (deathType.empty()) word = "Death";
    if (deathType == "Bighole") word = "Cutinhalf";
    return getVoicePrefix() + word;
}

// Combines the material of the body struck with the weapon that struck it: a burst on bare flesh
// may give "Flesh_bullet_Burst2". Without a weapon in lastHit there is no sound.
void Actor::playImpactSound() {
    Entity* weapon = entityOrNull(lastHit.weapon);
    if (weapon == nullptr) return;
    const String impact = weapon->getImpactSound();
    // Impact names containing "Explode" and the value "none" get no body impact sound.
    if (impact.findText("Explode") >= 0 || impact == "none") return;
    const String ammo = impact == "shotgun" ? "shotgun" : "bullet";
    const String burst = weapon->getCurrentWeaponMode().animationName == "Burst" ? "_Burst" : "";
    playAt(*this, getSoundMaterial() + "_" + ammo + burst + number(drawSoundVariant(SoundVariant::Impact)), kBodyPreset,
           false);
}

// Only "Heavy" keeps its weight, and flesh is named as cloth, so an unarmoured light actor gives
// "bfall_Normal_Cloth".
String Actor::bodyFallSoundStem() {
    const String weight = getWeightClass() == "Heavy" ? "Heavy" : "Normal";
    String material = getSoundMaterial();
    if (material == "Flesh") material = "Cloth";
    return "bfall_" + weight + "_" + material;
}

void Actor::playBodyFallSound() {
    // Owner 0 keeps this apart from the actor's voice key, so the stop code does not cut it off.
    playAt(*this, bodyFallSoundStem() + number(drawSoundVariant(SoundVariant::BodyFall)), kBodyPreset, false);
}
