#pragma once
// The World's answers to the map's drawing passes: the fog of war decides
// which entities the viewing player sees, and the World's tick stamps changes.

#include "engine/map/MapWorldServices.h"

class WorldMapServices : public MapWorldServices {
public:
    std::int32_t playerIndex(const Player* viewer) const override;
    /// The fog-of-war test with the visible set as the sight sources.
    std::int32_t isVisibleToPlayer(const Player* viewer, const std::vector<EntityHandle>& visibleSet,
                                   EntityHandle entity) const override;
    std::int32_t tickCounter() const override;

    /// Installs the process's one instance (the application's start-up), or puts the defaults back.
    static void install(bool on);
};
