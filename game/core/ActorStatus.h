#pragma once
// The fast-changing part of a character's state that Attributes does not
// hold: hit points, bandaging, action points, radiation, poison and overdose
// counters and the level-up marker. A new record is all zero.

#include <cstdint>
#include <vector>

#include "engine/string/String.h"
#include "game/entity/EntityStreamStruct.h"

class BIStream;
class BOStream;
struct Attributes;

struct ActorStatus : EntityStreamStruct {
    static constexpr int kNameCount = 8;
    /// The names of the first eight fields, in order.
    static const char* const statusNames[kNameCount];

    std::int32_t hitPoints = 0;
    std::int32_t bandageLevel = 0;
    float actionPoints = 0.0f;
    std::int32_t radPoints = 0;
    std::int32_t radLevel = 0;
    std::int32_t poisonPoints = 0;
    std::int32_t poisonLevel = 0;
    std::int32_t overdosePoints = 0;
    std::uint8_t goneUpLevel = 0;

    bool operator==(const ActorStatus& o) const {
        return hitPoints == o.hitPoints && bandageLevel == o.bandageLevel && actionPoints == o.actionPoints &&
               radPoints == o.radPoints && radLevel == o.radLevel && poisonPoints == o.poisonPoints &&
               poisonLevel == o.poisonLevel && overdosePoints == o.overdosePoints && goneUpLevel == o.goneUpLevel;
    }

    /// Empties the list and appends the eight names.
    static void listNames(std::vector<String>& list);
    /// The named entry (action points truncated toward zero); 0 for an unknown name.
    std::int32_t getValue(const String& name) const;
    /// Adds to the named entry; nothing for an unknown name.
    void addToValue(const String& name, std::int32_t amount);
    /// Brings the entries into the limits the current attributes set.
    void clampToAttributes(const Attributes& current);

    void describeFields(EntityStream& stream) override;
};

/// The 33-byte binary form (overdose points are not part of it); answers the stream.
BOStream& writeActorStatus(BOStream& out, const ActorStatus& status);
/// Missing values read as 0 and leave the stream failed; overdose points stay.
BIStream& readActorStatus(BIStream& in, ActorStatus& status);
