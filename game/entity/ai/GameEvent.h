#pragma once
// A short record that something happened to a computer-controlled unit: it
// was hurt, it saw or heard something. The raiser hands it to the controller
// of the unit's brain, which keeps copies and relays it to its units.

#include <cstdint>

#include "engine/map/EntityHandle.h"
#include "engine/math/Vector3.h"
#include "engine/string/String.h"

class GameEvent {
public:
    /// The empty event: no name, no entities, value 1, no time stamp.
    GameEvent() = default;
    GameEvent(String name, EntityHandle reporter, EntityHandle source, Vector3 position, float value);

    /// Fills the record; an unknown name is warned about and travels on with index -1.
    void set(String name, EntityHandle reporter, EntityHandle source, Vector3 position, float value);

    /// Row of the name in the AI table's event list; -1 when not listed.
    std::int32_t eventIndex = -1;
    String name;
    /// The unit that experienced the event.
    EntityHandle reporter;
    /// What the event is about: the attacker, the seen target, the corpse.
    EntityHandle source;
    Vector3 position;
    float value = 1.0f;
    /// The World's millisecond clock at creation; -1 for the empty event.
    std::int64_t timeStamp = -1;
};

namespace gameevent {
/// The source name that warnings about events are reported under.
inline constexpr const char* kWarningSource = "game/entity/ai/game-event";
}  // namespace gameevent

/// Hands the event to the controller of the unit's brain; nothing without one.
void deliverToBrainController(EntityHandle unit, GameEvent& event);
