// The map's calls into the drawing passes, the lighting and the render: the
// passes' state is made and dropped here, the passes themselves live in the
// MapDraw sources.

#include "engine/map/MapManager.h"
#include "engine/map/MapRenderState.h"
#include "engine/render/Render.h"

void MapManager::rebuildRenderLists() {
    discardRenderState();
    renderState_ = new MapRenderState();
    animationStep_ = 0;
}

void MapManager::discardRenderState() {
    // The passes' records point at objects that may be going away.
    drawnObjects_.clear();
    delete renderState_;
    renderState_ = nullptr;
}

void MapManager::markLightingDirty() {
    if (renderState_ != nullptr) renderState_->relight = 1;
}

void MapManager::purgeRenderCaches() {
    if (render_) render_->purge();
}
