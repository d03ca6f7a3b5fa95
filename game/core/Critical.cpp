/*
 * Works out critical hits and the figures around an attack: chance, effects, distance, difficulty
 * and whether something can be aimed at. The chance is a sum of attacker, target, weapon and
 * location terms; the effects come from weighted tables with one row per body location and are
 * added as bits to the caller's result. Random draws come from the world's generator while a world
 * exists. A handle that leads to no entity yields a neutral answer such as 0, 1.0 or false.
 */
#include "game/core/Critical.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Random.h"
#include "engine/math/Saturate.h"
#include "game/core/Tables.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "game/world/WorldLog.h"

// Rows are body locations 0 to 8, columns the weights of effect bits 0 to 8. These rows add up to
// between 91 and 100, and a roll at or above the sum gives two effects. In the first row (sum 97)
// a roll of 35 passes 30 but is below 50, so it sets bit 1.
const CriticalTable criticalTableA = {
    {30, 20, 25, 13, 0, 0, 9, 0, 0},  {25, 25, 30, 13, 0, 0, 5, 0, 0},  {25, 25, 13, 15, 0, 0, 18, 0, 1},
    {20, 30, 5, 28, 0, 0, 15, 0, 1},  {30, 20, 5, 28, 12, 0, 0, 5, 0},  {30, 20, 5, 28, 0, 12, 0, 5, 0},
    {20, 35, 15, 15, 0, 0, 5, 0, 1},  {20, 15, 40, 22, 0, 0, 0, 0, 0},  {20, 15, 40, 22, 0, 0, 0, 0, 0},
};

// Serves close attacks that are not unarmed. The first row adds up to 105 and the others to 95, so
// a roll of 97 still picks one effect there and doubles everywhere else.
const CriticalTable criticalTableB = {
    {15, 0, 30, 10, 20, 20, 5, 5, 0}, {25, 0, 20, 40, 5, 5, 0, 0, 0},   {20, 0, 15, 40, 0, 0, 20, 0, 0},
    {20, 0, 10, 45, 0, 0, 20, 0, 0},  {20, 0, 5, 30, 35, 0, 0, 5, 0},   {20, 0, 5, 30, 0, 35, 0, 5, 0},
    {20, 0, 40, 30, 0, 0, 5, 0, 0},   {20, 0, 35, 35, 0, 0, 5, 0, 0},   {20, 0, 35, 35, 0, 0, 5, 0, 0},
};

const CriticalTable criticalTableC = {
    {20, 0, 30, 10, 15, 15, 5, 0, 0}, {20, 0, 30, 30, 5, 5, 0, 0, 0},   {20, 0, 10, 30, 0, 0, 30, 0, 0},
    {20, 0, 10, 50, 0, 0, 10, 0, 0},  {20, 0, 0, 40, 30, 0, 0, 0, 0},   {20, 0, 0, 40, 0, 30, 0, 0, 0},
    {20, 0, 30, 35, 0, 0, 5, 0, 0},   {20, 0, 30, 35, 0, 0, 5, 0, 0},   {20, 0, 30, 35, 0, 0, 5, 0, 0},
};

namespace {

constexpr int kJinxed = 9;

Random& worldRandom() {
    static Random withoutWorld;
    return theWorld != nullptr ? theWorld->getRandom() : withoutWorld;
}

std::int32_t drawTrunc(float lo, float hi) { return saturateFloatToInt32(worldRandom().range(lo, hi)); }

void rollOnTable(const CriticalTable& table, CriticalResult& result, std::int32_t location, std::int32_t roll,
                 int depth) {
    if (location < 0 || location > 8) {
        worldLog("Invalid Body Location passed into critical roll");
        return;
    }
    const std::uint8_t* row = table[location];
    std::int32_t sum = 0;
    // The weights pile up until they exceed the roll. A weight of 0 leaves the sum unchanged, so
    // its effect cannot be picked; a negative roll takes effect 0.
    for (int i = 0; i < 9; ++i) {
        sum += row[i];
        if (roll < sum) {
            // Bits are only added, so both halves of a double roll, and whatever the result held
            // before, survive.
            result.hitEffects = static_cast<std::uint16_t>(result.hitEffects | (1u << i));
            return;
        }
    }
    // Past the row: two effects instead, both inside it. The second rolls
    // are always below the sum, so this never goes deeper than once.
    if (depth > 0) return;
    // For a sum of 97 the two draws span 50 to 92 and 1 to 49. A row adding up to less than 55
    // would turn the first range upside down.
    rollOnTable(table, result, location, drawTrunc(50.0f, static_cast<float>(sum - 5)), depth + 1);
    rollOnTable(table, result, location, drawTrunc(1.0f, 49.0f), depth + 1);
}

Entity* live(EntityHandle handle) {
    if (handle.isNull()) return nullptr;
    Entity* entity = handle.resolve();
    return entity != nullptr && !handle.isNull() ? entity : nullptr;
}

/// The entity's extent in world units: its map box's width plus depth, times the map scale.
float extentOf(Entity* e) {
    return 0.25f * static_cast<float>((e->farCorner.x - e->position.x) + (e->farCorner.z - e->position.z));
}

const Player* playerOf(Entity* entity) {
    if (entity == nullptr || theWorld == nullptr) return nullptr;
    const std::int32_t index = entity->playerIndex;
    if (index < 0 || static_cast<std::size_t>(index) >= theWorld->players.size()) return nullptr;
    return &theWorld->players[static_cast<std::size_t>(index)];
}

}  // namespace

void rollCriticalEffectLevel(CriticalResult& result, std::int32_t location, std::int32_t roll) {
    rollOnTable(criticalTableA, result, location, roll, 0);
}

void rollCloseCriticalEffectLevel(CriticalResult& result, std::int32_t location, std::int32_t roll, bool unarmed) {
    rollOnTable(unarmed ? criticalTableC : criticalTableB, result, location, roll, 0);
}

// Compares the direction from attacker to target with row 2 of the target's orientation, taken as
// its facing: if both point the same way, the attacker is at its back. A handle that resolves to
// nothing gives false.
bool isBehind(EntityHandle attacker, EntityHandle target) {
    Entity* a = attacker.resolve();
    Entity* t = target.resolve();
    if (a == nullptr || t == nullptr) return false;
    Vector3 n = t->getPosition() - a->getPosition();
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length > 0.0f) n = Vector3(n.x / length, n.y / length, n.z / length);
    const Vector3 f = t->orientation.row(2);
    const float lf = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    // n is a unit vector, or zero when the two stand on one point (0 / 0: undefined).
    const float nLength = length > 0.0f ? 1.0f : 0.0f;
    const float c = (n.x * f.x + n.y * f.y + n.z * f.z) / (nLength * lf);
    // The angle is below 90 degrees exactly when its cosine is above 0; a
    // cosine outside -1..1 or undefined counts as 0 degrees.
    if (!(c >= -1.0f && c <= 1.0f)) return true;
    return c > 0.0f;
}

std::int32_t computeCriticalChance(EntityHandle attacker, EntityHandle weapon, EntityHandle target,
                                   std::int32_t modeCriticalChance, std::int32_t attackSkill,
                                   const String& locationName) {
    Entity* t = target.resolve();
    Entity* a = attacker.resolve();
    if (t == nullptr || a == nullptr || !(t->isActor() || t->isVehicle())) return 0;
    const Attributes& at = a->getAttributes();
    const Attributes& tt = t->getAttributes();
    // Summed in 64 bits and saturated only at the end, so extreme skills or modifiers cannot wrap
    // around.
    std::int64_t c = at.derived[Derived::CriticalChance];
    // One bearer is enough, and two still add 20, not 40.
    if (at.optionalTraits.has(kJinxed) || tt.optionalTraits.has(kJinxed)) c += 20;
    c += Tables::getBodyLocationCritBonus(locationName) + modeCriticalChance;
    Entity* w = weapon.resolve();
    if (a->isProne() && w != nullptr && w->getRange(attacker) < 3.0f) c += 5;
    if (isBehind(attacker, target)) c += 2;
    const std::int32_t skill = tt.traits[Traits::Race] != 0 ? at.skills[Skills::Doctor] : at.skills[Skills::Science];
    // One point for every full 15 above 30: a skill of 75 gives 3, one of 44 gives 0. The max
    // keeps a low skill from lowering the chance. The attack skill below works alike, with 130
    // giving 3.
    c += std::max<std::int64_t>(0, (static_cast<std::int64_t>(skill) - 30) / 15);
    if (attackSkill > 100) c += (static_cast<std::int64_t>(attackSkill) - 100) / 10;
    return saturateToInt32(c);
}

void rollCriticalFailureEffect(CriticalResult&, std::int32_t, bool, bool) {}

float getDifficultyFactor(EntityHandle first, EntityHandle second) {
    if (theWorld == nullptr || theWorld->multiplayer != 0) return 1.0f;
    float f = 1.0f;
    switch (theWorld->gameSettings.difficulty) {
        case 0: f = 0.7f; break;
        case 1: f = 1.0f; break;
        case 2: f = 1.3f; break;
        case 3: f = 2.0f; break;
        case 4: f = 5.0f; break;
        default: f = 1.0f; break;
    }
    const Player* p1 = playerOf(live(first));
    const Player* p2 = playerOf(live(second));
    const bool human1 = p1 != nullptr && p1->isHuman();
    const bool human2 = p2 != nullptr && p2->isHuman();
    const bool computer1 = p1 != nullptr && p1->getControlType() == Player::Computer;
    const bool computer2 = p2 != nullptr && p2->getControlType() == Player::Computer;
    // The factor is reversed by who comes first: at difficulty 3 a human against a computer player
    // gets 0.5, a computer against a human 2.0. Pairs of the same kind, or with an entity of no
    // player, stay at 1.
    if (human1 && computer2) return 1.0f / f;
    if (computer1 && human2) return f;
    return 1.0f;
}

float computeAttackDistance(EntityHandle attacker, EntityHandle target, const Vector3& point) {
    Entity* a = attacker.resolve();
    if (a == nullptr) return 0.0f;
    const Vector3 from = a->getPosition();
    Entity* t = live(target);
    Vector3 p = point;
    float distance = 0.0f;
    if (t != nullptr && t->isAlive()) {
        p = t->getPosition();
        const Vector3 d = from - p;
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Measured from edge to edge: a quarter of each extent stands for a radius. With extents
        // of 2 each, a length of 5 becomes 4. Overlapping bodies give 0.001, while exactly equal
        // positions leave 0.
        if (length != 0.0f) distance = std::max(length - 0.25f * (extentOf(a) + extentOf(t)), 0.001f);
    } else if (!(p.x == 0.0f && p.y == 0.0f && p.z == 0.0f)) {
        const Vector3 d = from - p;
        distance = std::fabs(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) - 0.25f * extentOf(a));
    }
    // An attacker more than 2 units higher pays only the level distance, with no extents taken
    // off. At 8 up and 6 across, the straight line is 10; if more than 6 remains after the
    // extents, the answer is 6.
    if (distance > 6.0f && from.y - p.y > 2.0f) {
        const float dx = from.x - p.x;
        const float dz = from.z - p.z;
        distance = std::sqrt(dx * dx + dz * dz);
    }
    return distance;
}

bool canBeAimedAt(EntityHandle entity) {
    Entity* e = live(entity);
    return e != nullptr && e->isAlive() && (e->isActor() || e->isVehicle()) && !(e->getRaceType() == "UniqueOther");
}
