#pragma once
// Small pieces the character and combat rules share.

#include <cstdint>
#include <cstdio>

#include "engine/image/Color.h"
#include "engine/map/EntityHandle.h"
#include "engine/string/String.h"
#include "game/entity/EntityStream.h"

class Entity;

namespace coreinternal {

/// Optional trait that widens the critical ranges of its bearer's fights.
inline constexpr int kJinxed = 9;
/// Perk that gives one more tagged skill.
inline constexpr int kExtraTagPerk = 41;

/// Shown in both the level and the entity editor.
inline constexpr std::int32_t kEditorFlags = EntityStream::kInstanceField | EntityStream::kTemplateField;

inline constexpr Color kWhite(255, 255, 255, 255);

inline String decimal(std::int64_t value) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
    return String(buffer);
}

/// A live entity of the handle; null for a null or stale handle.
inline Entity* live(EntityHandle handle) {
    if (handle.isNull()) return nullptr;
    Entity* entity = handle.resolve();
    return entity != nullptr && !handle.isNull() ? entity : nullptr;
}

}  // namespace coreinternal
