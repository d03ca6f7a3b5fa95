#pragma once
// What the map's drawing passes ask of the World: the viewer's player index,
// whether the viewer sees an entity, the World's tick counter and the clock.
// The World installs its own; the default sees everything and reads the
// engine clock. Tests install one with a clock they move by hand.

#include <cstdint>
#include <vector>

/// The World's player; the passes only hand it back to the World.
class Player;

// The World's handle of an entity; the map names entities by table index only.
#include "engine/map/EntityHandle.h"

class MapWorldServices {
public:
    virtual ~MapWorldServices() = default;

    /// The viewer's player index; 0 without a viewer.
    virtual std::int32_t playerIndex(const Player* viewer) const;
    /// 0 not visible, 1 visible, 2 visible at the second level. The default sees everything.
    virtual std::int32_t isVisibleToPlayer(const Player* viewer, const std::vector<EntityHandle>& visibleSet,
                                           EntityHandle entity) const;
    /// The World's tick counter, compared with entities' change stamps.
    virtual std::int32_t tickCounter() const;
    /// The clock in milliseconds.
    virtual std::uint64_t nowMilliseconds() const;

    /// The installed services (the defaults when none is).
    static MapWorldServices& current();
    /// Installs services the caller keeps alive; null puts the defaults back.
    static void install(MapWorldServices* services);
    static void resetForTests() { install(nullptr); }
};
