/*
 * Supplies the process-wide world services and editor hooks, and sets up and tears down a map's
 * drawing state. Until install() receives a non-null pointer, current() returns a built-in default
 * object, and install(nullptr) goes back to it. A render state reads its first clock value through
 * the same route, so services must be installed before the state is made.
 */
#include "engine/map/MapRenderState.h"

#include "engine/map/MapEditorHooks.h"
#include "engine/time/Clock.h"

// ---- World services ---------------------------------------------------------

namespace {

MapWorldServices defaultServices;
MapWorldServices* installedServices = nullptr;

MapEditorHooks defaultHooks;
MapEditorHooks* installedHooks = nullptr;

}  // namespace

std::int32_t MapWorldServices::playerIndex(const Player* viewer) const {
    (void)viewer;
    return 0;
}

std::int32_t MapWorldServices::isVisibleToPlayer(const Player* viewer, const std::vector<EntityHandle>& visibleSet,
                                                 EntityHandle entity) const {
    (void)viewer;
    (void)visibleSet;
    (void)entity;
    return 1;
}

std::int32_t MapWorldServices::tickCounter() const { return 0; }

std::uint64_t MapWorldServices::nowMilliseconds() const {
    // A negative clock would become a huge unsigned time, so it reads as 0.
    const std::int64_t now = currentTimeMs();
    return now < 0 ? 0 : static_cast<std::uint64_t>(now);
}

MapWorldServices& MapWorldServices::current() {
    return installedServices != nullptr ? *installedServices : defaultServices;
}

// Only the pointer is kept: the installed object must outlive its use here.
void MapWorldServices::install(MapWorldServices* services) { installedServices = services; }

MapEditorHooks& MapEditorHooks::current() { return installedHooks != nullptr ? *installedHooks : defaultHooks; }

void MapEditorHooks::install(MapEditorHooks* hooks) { installedHooks = hooks; }

// ---- Render state -----------------------------------------------------------

MapRenderState::MapRenderState() {
    time = static_cast<float>(static_cast<double>(MapWorldServices::current().nowMilliseconds()) * 0.001);
}

MapRenderState::~MapRenderState() {
    // Every live record is in records (pass 1 deletes the others).
    for (MapRenderRecord* record : records) {
        if (record == nullptr) continue;
        // Clears the link only if it still names this record, so a link to another record
        // survives.
        if (record->object != nullptr && record->object->renderRecord == record) record->object->renderRecord = nullptr;
        delete record;
    }
}
