// The trap's keyed fields and binary form.

#include <cmath>
#include <limits>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/core/Tables.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityStream.h"
#include "game/entity/collectable/CollectableInternal.h"
#include "game/entity/collectable/Trap.h"
#include "game/world/World.h"

namespace {

using collectableinternal::gameClock;

const std::vector<String>& ammoVariantNames() {
    static const std::vector<String> names = [] {
        std::vector<String> list;
        for (const Tables::AmmoVariant& variant : Tables::ammoVariants) list.emplace_back(variant.name);
        return list;
    }();
    return names;
}

using collectableinternal::readFlag;

}  // namespace

float Trap::detonationDelay() const {
    const std::int64_t now = gameClock();
    if (detonationTime <= now) return 0.0f;
    // The whole difference: a long timer must not wrap into a short one.
    return static_cast<float>(static_cast<double>(detonationTime - now) * 0.001);
}

std::int64_t Trap::writtenDetonationTime(float delay) const {
    // A mission carries no passed time; a saved game keeps when the trap goes
    // off, even when that fell inside the last tick and the trap has not yet
    // seen it. Either way the trap itself is left as it is.
    if (delay <= 0.0f && !entityfiles::savedGameStreaming()) return 0;
    return detonationTime;
}

void Trap::applyDetonationDelay(float delay) {
    // A delay that is not a number, or none, leaves no detonation time.
    if (!(delay > 0.0f) || !std::isfinite(delay)) {
        detonationTime = 0;
        return;
    }
    const double milliseconds = std::trunc(static_cast<double>(delay) * 1000.0);
    const std::int64_t now = gameClock();
    const double most = static_cast<double>(std::numeric_limits<std::int64_t>::max() - now);
    detonationTime =
        milliseconds >= most ? std::numeric_limits<std::int64_t>::max() : now + static_cast<std::int64_t>(milliseconds);
}

void Trap::describeFields(EntityStream& s) {
    s.beginGroup("Trap");
    s.beginSection("Trap Type");
    s.transferChoice("Trap Type", itemType, "Pressure Mine", trapKinds(), 6 * 18, 2);
    // Owner and holder are references, never owned: only a saved game, which
    // keeps every entity, can restore them.
    if (entityfiles::savedGameStreaming() && !s.deep) {
        s.transferEntity("Owner", owner, false);
        s.transferEntity("Holder", holder, false);
    }
    // A hidden mine's alert scans keep their rhythm across a load.
    if (entityfiles::savedGameStreaming()) s.transferFloat("Last Alert Time", lastAlertTime, 0.0f, KindFloat, 0);
    s.transferBool("Activated", activated, false, KindBool, 3);
    s.transferBool("Hidden", trapHidden, false, KindBool, 3);
    const float delayBefore = detonationDelay();
    float delay = delayBefore;
    s.transferFloat("Detonation Delay", delay, 0.0f, KindFloat, 2);
    if (entityfiles::fillsFields(s)) {
        applyDetonationDelay(delay);
        s.transferInt64("Detonation Time", detonationTime, 0);
    } else {
        std::int64_t time = writtenDetonationTime(delayBefore);
        s.transferInt64("Detonation Time", time, 0);
    }
    s.transferBool("Reusable", reusable, false, KindBool, 2);
    s.transferInt("Skill Roll", skillRoll, 0, KindInt, 1);
    s.transferInt("Difficulty", difficulty, 0, KindInt, 2);
    float tuned = frequency;
    s.transferFloat("Frequency", tuned, 0.0f, KindFloat, 3);
    if (std::isfinite(tuned)) frequency = tuned;
    s.beginSection("Trap Damage");
    s.transferFloat("Damage Radius", damageRadius, 0.5f, KindFloat, 2);
    s.transferInt("Critical Chance", criticalChance, 0, KindInt, 2);
    s.transferInt("Min Damage", minDamage, 0, KindInt, 2);
    s.transferInt("Max Damage", maxDamage, 0, KindInt, 2);
    s.transferSpritePath("Impact FX", impactFX, "", 2);
    s.transferChoice("Damage Base Type", baseDamageType, "normal", baseDamageTypes(), 6 * 18 + 5, 2);
    s.transferChoice("Damage Special Type", specialDamageType, "normal", specialDamageTypes(), 5 * 18 + 5, 2);
    s.transferChoice("Ammo Variant", ammoVariant, "None", ammoVariantNames(), 12 * 18 + 5, 2);
    Collectable::describeFields(s);
}

void Trap::serialise(EntityBinaryStream& pair) {
    if (!streamClassVersion(pair)) return;
    Collectable::serialise(pair);
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        if (in.failed()) return;
        String kind;
        in.readString(kind);
        // The references name entities the trap does not own: the ones they
        // named before are left alone.
        const EntityHandle readOwner = readEntityReference(in);
        const EntityHandle readHolder = readEntityReference(in);
        readFlag(in, activated);
        readFlag(in, trapHidden);
        float delay = 0.0f;
        in.readFloat(delay);
        std::int64_t time = 0;
        in.readInt64(time);
        bool again = false;
        readFlag(in, again);
        std::int32_t roll = 0, hardness = 0, critical = 0, least = 0, most = 0;
        float tuned = 0.0f, radius = 0.0f;
        in.readInt(roll);
        in.readInt(hardness);
        in.readFloat(tuned);
        in.readFloat(radius);
        in.readInt(critical);
        in.readInt(least);
        in.readInt(most);
        String fx, base, special, variant;
        in.readString(fx);
        in.readString(base);
        in.readString(special);
        in.readString(variant);
        if (in.failed()) return;
        itemType = kind;
        owner = readOwner;
        holder = readHolder;
        applyDetonationDelay(delay);
        detonationTime = time;
        reusable = again;
        skillRoll = roll;
        difficulty = hardness;
        if (std::isfinite(tuned)) frequency = tuned;
        damageRadius = radius;
        criticalChance = critical;
        minDamage = least;
        maxDamage = most;
        impactFX = fx;
        baseDamageType = base;
        specialDamageType = special;
        ammoVariant = variant;
        return;
    }
    BOStream& out = *pair.output;
    out.writeString(itemType);
    Entity* root = pair.owner.resolve();
    for (EntityHandle reference : {owner, holder}) {
        // An attached-only write names only what travels with the root.
        if (pair.unnumbered && (root == nullptr || !root->isAttached(reference))) reference = EntityHandle();
        writeEntityReference(out, reference, pair.unnumbered);
    }
    out.writeByte(activated ? 1 : 0);
    out.writeByte(trapHidden ? 1 : 0);
    const float delay = detonationDelay();
    out.writeFloat(delay);
    out.writeInt64(writtenDetonationTime(delay));
    out.writeByte(reusable ? 1 : 0);
    out.writeInt(skillRoll);
    out.writeInt(difficulty);
    out.writeFloat(frequency);
    out.writeFloat(damageRadius);
    out.writeInt(criticalChance);
    out.writeInt(minDamage);
    out.writeInt(maxDamage);
    out.writeString(impactFX);
    out.writeString(baseDamageType);
    out.writeString(specialDamageType);
    out.writeString(ammoVariant);
}
