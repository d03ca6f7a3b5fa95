/*
 * Stores combat events in a stream and turns them into the lines that players read. A combat
 * message is written and read with its fields in the same order. Its print builds one main line,
 * adds detail lines for injuries, extra damage and death, then posts them on the entities or,
 * after a death, on the World. The message for a failed attack check looks up a single reason and
 * posts it on its entity. Keys are looked up before tokens are replaced, because the tokens stand
 * in the texts and not in the keys.
 */
#include <cstdio>

#include "common/Language.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"
#include "game/core/CoreInternal.h"
#include "game/core/GameData.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/combat/CombatText.h"
#include "game/entity/combat/Messages.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "game/world/WorldLog.h"

namespace {

using coreinternal::kWhite;

const Color kRed(0, 0, 255, 255);

void writeHandle(BOStream& out, EntityHandle h) { out.writeUShort(h.index).writeUShort(h.serial); }

void readHandle(BIStream& in, EntityHandle& h) {
    in.readUShort(h.index);
    in.readUShort(h.serial);
}

void writeVector(BOStream& out, const Vector3& v) { out.writeFloat(v.x).writeFloat(v.y).writeFloat(v.z); }

void readVector(BIStream& in, Vector3& v) {
    in.readFloat(v.x);
    in.readFloat(v.y);
    in.readFloat(v.z);
}

using coreinternal::live;

// A null entity counts as race 0, so a key can still be built.
String physicalTypeOf(Entity* entity) {
    const std::int32_t race = entity != nullptr ? entity->getAttributes().traits[Traits::Race] : 0;
    return gameData().getPhysicalType(race);
}

String nameOf(Entity* entity) { return entityDisplayName(entity); }

// Works on a copy of the key, since the lookup overwrites its argument with the text; -1 asks for
// a random variant.
String randomVariant(const char* key) {
    String text(key);
    return lookupCombatString(Language::combatTexts, text, -1.0f);
}

// Looks at the first count bits only and gives -1 when none of them is set. The value 6 (binary
// 110) gives 1.
int lowestBit(std::uint32_t bits, int count) {
    for (int i = 0; i < count; ++i) {
        if ((bits >> i) & 1u) return i;
    }
    return -1;
}

}  // namespace

// Indexed by the lowest set bit of check.failures, so the order here is also the precedence: with
// bits 1 and 4 set, CombatFailIsDead is shown. The length must match the 11 passed to lowestBit.
const char* const CombatResultMessage::failureKeys[11] = {
    "CombatFailIsBlocked", "CombatFailIsDead",    "CombatBadWeapon",       "CombatFailBadAmmo",
    "CombatFailBadRange",  "CombatFailBadTarget", "CombatFailBadSequence", "CombatFailBadAP",
    "CombatBadStats",      "CombatTooInjured",    "CombatTooClose"};

// Showing the message is a side effect of print; the collected lines are dropped here.
void Messages::post() {
    std::vector<String> lines;
    print(lines);
}

// ---- Stored form --------------------------------------------------------------------------

bool CombatMessage::write(BOStream& out) const {
    StreamHeader(String(kTag), 1).write(out);
    writeHandle(out, attacker);
    writeHandle(out, target);
    writeHandle(out, weapon);
    writeHandle(out, extraHandle);
    writeVector(out, origin);
    writeVector(out, aimPoint);
    out.writeInt(damage);
    out.writeUShort(critical.hitEffects);
    out.writeUInt(critical.detail);
    out.writeByte(critical.failureEffects);
    out.writeInt(bodyLocation);
    out.writeInt(rounds);
    out.writeUInt(static_cast<std::uint32_t>(entries.size()));
    for (const std::uint32_t e : entries) out.writeUInt(e);
    return !out.failed();
}

// Fills a local message and assigns it at the end, so a wrong tag, a short stream or an impossible
// count leaves this one as it was. The fields must be taken in the order in which write puts them.
bool CombatMessage::read(BIStream& in) {
    StreamHeader head;
    head.read(in);
    if (!(head.tag == kTag)) return false;
    CombatMessage m;
    readHandle(in, m.attacker);
    readHandle(in, m.target);
    readHandle(in, m.weapon);
    readHandle(in, m.extraHandle);
    readVector(in, m.origin);
    readVector(in, m.aimPoint);
    in.readInt(m.damage);
    in.readUShort(m.critical.hitEffects);
    in.readUInt(m.critical.detail);
    in.readByte(m.critical.failureEffects);
    in.readInt(m.bodyLocation);
    in.readInt(m.rounds);
    std::uint32_t count = 0;
    in.readUInt(count);
    // Stops before count is used, since a failed read gives no length to rely on.
    if (in.failed()) return false;
    // Four bytes an entry: a larger count is damage, not a reason to allocate.
    if (!streamlimits::countFits(in, count, 4, kMaxEntries)) {
        in.setState(Stream::kFail);
        return false;
    }
    m.entries.resize(count);
    for (std::uint32_t& e : m.entries) in.readUInt(e);
    if (in.failed()) return false;
    *this = m;
    return true;
}

// ---- Printing -----------------------------------------------------------------------------

void CombatResultMessage::print(std::vector<String>& lines) {
    const std::uint16_t code = check.failures;
    if (code == 0) return;
    const int bit = lowestBit(code, 11);
    String key;
    if (bit < 0) {
        worldLog("Error missing message for CombatResultMessage");
    } else {
        key = failureKeys[bit];
    }
    lookupCombatString(Language::reasonTexts, key, -1.0f);
    replaceSexTokens(entity, EntityHandle(), key);
    lines.push_back(key);
    Entity* who = live(entity);
    // Runs over the whole list, so lines the caller had already put there are posted too.
    for (const String& line : lines) {
        if (who == nullptr) continue;
        if (line.findText("<") >= 0) who->print("Error, didnt replace tokens in string.");
        who->postCombatText(line, 1, 0, kWhite);
    }
}

namespace {

// Assembles the key from the outcome; rounds above 0 mean a hit. A critical hit on location 2 of
// another live entity gives CombatCriticalHitTargetLocation, and a plain miss with no live target
// gives CombatMiss.
String buildCombatLine(const CombatMessage& m) {
    String key("Combat");
    float f = -1.0f;
    if (m.rounds > 0) {
        key += m.critical.hitEffects != 0 ? "CriticalHit" : "Hit";
        // Damage picks the hit variant instead of chance: 40 points give 0.5, the middle of the
        // list, and from 80 on the lookup's cap of 1 gives the last. Misses keep -1 and draw at
        // random.
        f = static_cast<float>(m.damage) * 0.0125f;
    } else {
        key += m.critical.failureEffects != 0 ? "CriticalMiss" : "Miss";
    }
    if (live(m.target) != nullptr) key += m.target == m.attacker ? "Self" : "Target";
    if (m.bodyLocation > 0 && m.rounds > 0) key += "Location";
    lookupCombatString(Language::combatTexts, key, f);
    replaceSexTokens(m.attacker, m.target, key);
    return key;
}

// Failure effects win over hit effects, and just their lowest bit is named: 0x12 has bits 1 and 4
// and gives the LoseAmmo text. Hit effects are joined instead; bits 3 and 9 have no entry and add
// nothing here.
String buildCriticalText(const CriticalResult& c, EntityHandle attacker, EntityHandle target) {
    static const char* const failureNames[8] = {"Fumble",     "LoseAmmo", "DropAmmo",     "LoseAP",
                                                "DropWeapon", "HitSelf",  "WeaponDamage", "CriticalSelf"};
    if (c.failureEffects != 0) {
        String text = randomVariant((String("CriticalMiss") + failureNames[lowestBit(c.failureEffects, 8)]).c_str());
        replaceSexTokens(attacker, EntityHandle(), text);
        return text;
    }
    if (c.hitEffects == 0) return String();
    // Bits 4 and 5 share an entry, so a target that drops the items of both hands is reported
    // once.
    static const struct {
        std::uint16_t bits;
        const char* name;
    } effects[] = {{1u << 0, "BypassArmour"}, {1u << 1, "DoubleDamage"},
                   {1u << 2, "KnockOver"},    {(1u << 4) | (1u << 5), "DropWeapon"},
                   {1u << 6, "Knockout"},     {1u << 7, "WeaponDamage"},
                   {1u << 8, "MegaDamage"}};
    // Drawn once before the loop, so the same connecting words stand between all parts of one
    // text.
    const String connector = randomVariant("CriticalHitMultiple");
    String text;
    bool first = true;
    for (const auto& e : effects) {
        if ((c.hitEffects & e.bits) == 0) continue;
        if (!first) text += connector;
        text += randomVariant((String("CriticalHit") + e.name).c_str());
        first = false;
    }
    replaceSexTokens(target, EntityHandle(), text);
    return text;
}

// Unpacks critical.detail. Bits 0 to 7 give keys 01 to 08, bits 8 to 23 hold an amount that gives
// 09 for 1 and 10 above that, and bit 24 gives the death line. For 0x0304, bit 2 gives 03 and the
// amount 3 gives 10.
void printCombatDetails(const CombatMessage& m, EntityHandle person, Entity* who, const String& type,
                        std::vector<String>& lines) {
    const String name = nameOf(who);
    const std::uint32_t detail = m.critical.detail;
    const std::int32_t v = static_cast<std::int32_t>((detail >> 8) & 0xFFFFu);
    String extra;
    if (v != 0) {
        extra = buildAmountText(v);
        replaceSexTokens(person, EntityHandle(), extra);
    }
    const String prefix = String("Extra") + type;
    std::vector<String> keys;
    for (int n = 1; n <= 8; ++n) {
        char digits[12];
        std::snprintf(digits, sizeof digits, "%02d", n);
        if ((detail >> (n - 1)) & 1u) keys.push_back(prefix + digits);
    }
    if (v == 1) keys.push_back(prefix + "09");
    if (v >= 2) keys.push_back(prefix + "10");
    if ((detail >> 24) & 1u) keys.push_back(prefix + "Death" + (who != nullptr ? who->getCurrentAction() : String()));
    for (String key : keys) {
        lookupCombatString(Language::combatTexts, key, -1.0f);
        key.replaceAll(String("<person>"), name);
        key.replaceAll(String("<amount_string>"), extra);
        replaceSexTokens(person, EntityHandle(), key);
        lines.push_back(key);
    }
}

// An injury's index is its bit in critical.detail, which restrictToTarget sets as location minus
// 1, so location 3 gives POPUP_injuryEyes. A text missing from the table is reported through the
// attacker and skipped.
void showCombatPopups(const CombatMessage& m, Entity* attacker) {
    const std::uint16_t hit = m.critical.hitEffects;
    std::vector<const char*> keys;
    if (hit & ((1u << 4) | (1u << 5))) keys.push_back("POPUP_dropWeapon");
    if (hit & (1u << 6)) keys.push_back("POPUP_knockOut");
    if (hit & (1u << 9)) keys.push_back("POPUP_stunned");
    if (hit & (1u << 7)) keys.push_back("POPUP_weaponDamage");
    static const char* const injuries[8] = {"POPUP_injuryTorso",    "POPUP_injuryHead",    "POPUP_injuryEyes",
                                            "POPUP_injuryRightArm", "POPUP_injuryLeftArm", "POPUP_injuryGroin",
                                            "POPUP_injuryLeftLeg",  "POPUP_injuryRightLeg"};
    for (int i = 0; i < 8; ++i) {
        if ((m.critical.detail >> i) & 1u) keys.push_back(injuries[i]);
    }
    Entity* target = live(m.target);
    for (const char* key : keys) {
        const String text = Language::combatTexts.Find(String(key));
        if (text.empty()) {
            if (attacker != nullptr) attacker->print("Couldnt find combat popup token: %s", key);
            continue;
        }
        if (target != nullptr) target->sayText(text, kRed);
    }
}

}  // namespace

// Besides printing, this changes the message: bodyLocation may be cleared and the death bit is set
// anew, so a later write stores the changed values.
void CombatMessage::print(std::vector<String>& lines) {
    // Must precede the key and the location text: a hit without a critical effect then names no
    // body location.
    if (critical.hitEffects == 0) bodyLocation = 0;
    Entity* attackerEntity = live(attacker);
    if (attackerEntity == nullptr) return;
    Entity* targetEntity = target == attacker ? attackerEntity : live(target);

    String main = buildCombatLine(*this);
    const String amount = buildAmountText(damage);
    const String location = bodyLocation >= 1 ? getBodyLocationText(target, bodyLocation) : String();
    const String criticalText = buildCriticalText(critical, attacker, target);
    main.replaceAll(String("<attacker>"), nameOf(attackerEntity));
    main.replaceAll(String("<target>"), nameOf(targetEntity));
    if (!amount.empty()) main.replaceAll(String("<amount_string>"), amount);
    main.replaceAll(String("<location_string>"), location);
    main.replaceAll(String("<critical_string>"), criticalText);
    lines.push_back(main);

    // The details belong to whoever suffers them: the attacker after a critical failure, otherwise
    // the target.
    const bool attackerIsPerson = critical.failureEffects != 0;
    const EntityHandle person = attackerIsPerson ? attacker : target;
    Entity* personEntity = attackerIsPerson ? attackerEntity : targetEntity;
    if (personEntity != nullptr) {
        // Bit 24 follows the person's present state, whatever was stored. For a dead person this
        // alone makes detail non-zero, so the death line appears even without injuries.
        critical.detail = (critical.detail & ~(1u << 24)) | (personEntity->isAlive() ? 0u : (1u << 24));
    }
    if (critical.detail != 0) printCombatDetails(*this, person, personEntity, physicalTypeOf(personEntity), lines);
    if ((critical.detail != 0 || critical.hitEffects != 0) && personEntity != nullptr && personEntity->isActor() &&
        personEntity->isAlive()) {
        showCombatPopups(*this, attackerEntity);
    }

    const bool dead = (critical.detail >> 24) & 1u;
    const Player* attackerPlayer = playerOf(attackerEntity);
    const Player* targetPlayer = playerOf(targetEntity);
    for (const String& line : lines) {
        if (line.findText("<") >= 0 && personEntity != nullptr)
            personEntity->print("Error, didnt replace tokens in string.");
        if (critical.detail != 0 && dead) {
            if (theWorld != nullptr) theWorld->postMessage(line, 1);
            continue;
        }
        // 1 stands for details, 2 for critical effects or damage, 3 for the rest, such as a plain
        // miss.
        std::int32_t importance = 3;
        if (critical.detail != 0) {
            importance = 1;
        } else if (critical.hitEffects != 0 || critical.failureEffects != 0 || damage > 0) {
            importance = 2;
        }
        if (targetEntity != nullptr) targetEntity->postCombatText(line, importance, 0, kWhite);
        // When both sides have the same player, the post on the target is enough; one on the
        // attacker would repeat it.
        if (attackerPlayer != targetPlayer) {
            attackerEntity->postCombatText(line, importance, 0, kWhite);
        }
    }
}
