// The render pass (drawing order, objects, overlays, the animation step) and
// the dirty region the passes collect for the map window.

#include <algorithm>

#include "engine/map/MapDrawPass.h"
#include "engine/map/MapEntity.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapRenderState.h"
#include "engine/math/Saturate.h"
#include "engine/profile/Profile.h"
#include "engine/render/Render.h"
#include "engine/status/Status.h"

// ---- MapManager entry points -------------------------------------------------

void MapManager::render(Render* render, Status& status) {
    if (renderState_ == nullptr) return;
    MapDrawPass(*this, *renderState_).render(render, status);
}

void MapManager::invalidateObject(MapEntity* entity) {
    // An entity with no render record has no screen rectangle to repaint, so the call ends here
    // and no pass is built.
    if (entity == nullptr || renderState_ == nullptr || entity->renderRecord == nullptr) return;
    MapDrawPass(*this, *renderState_).invalidateObject(*entity);
}

void MapManager::scrollDirtyRegion(std::int32_t dx, std::int32_t dy) { dirtyRects_.offset(Point(dx, dy)); }

// Moves only the current rectangles. previousScreenRect is left alone because it is stored without
// the projection offset, and invalidateObject adds the offset in force when it reads it.
void MapManager::shiftScreenRects(const Point& offset) {
    if (renderState_ == nullptr) return;
    for (MapRenderRecord* record : renderState_->records) {
        if (record != nullptr) record->screenRect = mapdrawpass::shifted(record->screenRect, offset.x, offset.y);
    }
}

// ---- Render pass --------------------------------------------------------------

void MapDrawPass::render(Render* render, Status& status) {
    static Profile section("Render - Render");
    ProfileScope scope(&section);
    MapRenderState& s = state_;
    // Assigned before the null check, so a null render also replaces the one kept from an earlier
    // pass, which dirtyRender looks at first.
    s.render = Ref<Render>::share(render);
    s.drawList.clear();
    if (render == nullptr) return;

    const bool everything = render->needsFullRedraw();
    const DrawContext* context = render->target();
    const Point offset = render->viewOffset();
    for (MapRenderRecord* record : s.records) {
        if (record->culled != 0 || record->object == nullptr) continue;
        if (!everything) {
            // In a partial redraw, a null context leaves the draw list empty, yet endMapRender and
            // the animation step below still run.
            if (context == nullptr ||
                !context->intersectsRect(mapdrawpass::shifted(record->screenRect, offset.x, offset.y))) {
                continue;
            }
        }
        s.drawList.push_back(record->object);
    }
    sortByDepth(s.drawList);

    const std::size_t n = s.drawList.size();
    // Each object counts twice, once per loop below. With 3 objects the total is 6 and the even
    // steps 0, 2 and 4 report 1, 3 and 5.
    const std::int32_t total = saturateToInt32(2 * static_cast<std::int64_t>(n));
    std::int64_t step = 0;
    auto report = [&] {
        if (step % 2 == 0) status.setProgress(saturateToInt32(step + 1), total);
        ++step;
    };
    for (std::size_t i = 0; i < n; ++i) {
        drawObject(*s.drawList[i]);
        report();
    }
    // A separate loop, so that no overlay is drawn until every object has had its normal draw.
    for (std::size_t i = 0; i < n; ++i) {
        drawOverlay(*s.drawList[i]);
        report();
    }

    render->endMapRender();

    if (s.now > s.animationDeadline) {
        // Counted from now rather than from the old deadline, so a long pause advances the
        // animation by one step instead of a burst of catch-up steps.
        s.animationDeadline = s.now + kAnimationStepMs;
        map_.animationStep_ = Integer3::wrapAdd(map_.animationStep_, 1);
    }
}

// ---- Dirty region -------------------------------------------------------------

Render* MapDrawPass::dirtyRender() const { return state_.render ? state_.render.get() : map_.render_.get(); }

// Takes a rectangle before the view offset is added, shifts it and clips it to the view's size
// with the origin at 0, 0. In a view 800 wide, a shifted span of 790 to 850 becomes 790 to 800.
void MapDrawPass::invalidateRect(const Rect& screen) {
    Render* render = dirtyRender();
    if (render == nullptr) return;
    const Point offset = render->viewOffset();
    Rect r = mapdrawpass::shifted(screen, offset.x, offset.y);
    if (!r.isNull()) {
        const Rect& view = render->view();
        r = r.intersected(Rect(0, 0, saturateToInt32(view.width()), saturateToInt32(view.height())));
    }
    if (r.left < r.right && r.top < r.bottom) map_.dirtyRects_.addRect(r);
}

void MapDrawPass::invalidateWholeView() {
    Render* render = dirtyRender();
    if (render == nullptr) return;
    const Rect& view = render->view();
    const std::int64_t w = view.width();
    const std::int64_t h = view.height();
    // Adding the full size to the halved, negated one keeps odd sizes whole: a width of 801 gives
    // -400 to 401.
    const std::int64_t left = -(w / 2);
    const std::int64_t top = -(h / 2);
    invalidateRect(
        Rect(saturateToInt32(left), saturateToInt32(top), saturateToInt32(left + w), saturateToInt32(top + h)));
}

// Marks both the area the object last covered and the one it covers now, so a move leaves no stale
// image behind.
void MapDrawPass::invalidateObject(MapEntity& entity) {
    MapRenderRecord* record = renderRecordOf(entity);
    if (record == nullptr) return;
    const MapProjection& projection = map_.projection_;
    Rect& previous = record->previousScreenRect;
    if (previous.left < previous.right && previous.top < previous.bottom) {
        invalidateRect(mapdrawpass::shifted(previous, projection.offsetX(), projection.offsetY()));
    }
    // Cleared before the footprint test, so an unlinked object has its old area marked once and
    // not again on later calls.
    previous = Rect();
    if (entity.footprint.isZero()) return;

    const Rect& r = record->screenRect;
    const Rect grown(Integer3::wrapSub(r.left, kEntityDirtyMargin), Integer3::wrapSub(r.top, kEntityDirtyMargin),
                     Integer3::wrapAdd(r.right, kEntityDirtyMargin), Integer3::wrapAdd(r.bottom, kEntityDirtyMargin));
    if (grown.left < grown.right && grown.top < grown.bottom) invalidateRect(grown);
    // Stored with the projection offset taken out, so it stays valid across scrolling: a left of
    // 100 at offset 30 is kept as 70, and at offset 50 the next call marks it from 120.
    previous = mapdrawpass::shifted(grown, Integer3::wrapSub(0, projection.offsetX()),
                                    Integer3::wrapSub(0, projection.offsetY()));
    record->dirty = 0;
}
