#include "editor/WMinimapDlg.h"

#include <cmath>

#include "engine/display/DrawContext.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WText.h"
#include "engine/style/Style.h"
#include "game/gui/map/WMapWindow.h"
#include "game/world/World.h"

namespace {

/// Map units per world unit.
constexpr float kMapUnitsPerWorldUnit = 4.0f;

Integer3 toMapUnits(const Vector3& world) {
    return Integer3(static_cast<std::int32_t>(world.x * kMapUnitsPerWorldUnit),
                    static_cast<std::int32_t>(world.y * kMapUnitsPerWorldUnit),
                    static_cast<std::int32_t>(world.z * kMapUnitsPerWorldUnit));
}

/// The view's centre on the ground plan at the view height: the camera's own
/// height is that of its projection origin, which says nothing of what is shown.
Integer3 minimapCentre(const WMapWindow& view) {
    Vector3 centre = view.viewCentre();
    if (theWorld != nullptr) centre.y = theWorld->map.getViewHeight();
    return toMapUnits(centre);
}

/// The first scale: the largest of 1, 1/2, 1/4 ... at which the view's frame
/// takes at most half the picture each way, so the level around it shows too.
float firstScale(const WMapWindow* view) {
    float scale = 1.0f;
    if (view == nullptr) return scale;
    while (scale > 1.0f / 64.0f && (static_cast<float>(view->width()) * scale > WMinimapDlg::kImageWidth / 2.0f ||
                                    static_cast<float>(view->height()) * scale > WMinimapDlg::kImageHeight / 2.0f))
        scale *= 0.5f;
    return scale;
}

}  // namespace

WMinimapDlg::WMinimapDlg(WWindow* parent, const Rect& rect, WMapWindow* mapView)
    : WDialog(parent, rect, String("Mini Map")) {
    centreInParent();
    const std::int32_t w = width();
    const std::int32_t h = height();
    new WButton(this, Rect(w - 110, h - 25, w - 10, h - 5), EventCallback(this, &WWindow::closeOk), String("Ok"));
    new WText(this, Rect(w - 360, h - 25, w - 330, h - 5), String("Scale"), 0);
    const float scale = firstScale(mapView);
    scaleBox_ =
        new WFloatBox(this, Rect(w - 330, h - 25, w - 280, h - 5), scale, EventCallback(this, &WMinimapDlg::onScale));
    renderer_.setSize(kImageWidth, kImageHeight);
    renderer_.setScale(scale);
    // An author places on floors: without them most levels show black.
    renderer_.setShowsFloors(true);
    if (mapView != nullptr) renderer_.setCentre(minimapCentre(*mapView));
    redrawMap();
}

WMinimapDlg::~WMinimapDlg() = default;

WMapWindow* WMinimapDlg::findMapView() const {
    if (parent() == nullptr) return nullptr;
    for (WWindow* child = parent()->firstChild(); child != nullptr; child = child->next()) {
        auto* view = dynamic_cast<WMapWindow*>(child);
        if (view != nullptr && !view->hasState(kDeletePending)) return view;
    }
    return nullptr;
}

void WMinimapDlg::redrawMap() {
    if (theWorld == nullptr) return;
    WMapWindow* view = findMapView();
    if (view != nullptr) renderer_.setViewFrame(minimapCentre(*view), Point(view->width(), view->height()));
    renderer_.draw(theWorld->map, view != nullptr ? view->sightPlayer() : nullptr);
}

void WMinimapDlg::draw(DrawContext& context) {
    WDialog::draw(context);
    const Rect frame = pictureFrame();
    controls::styleOf(*this).drawSunkenFrame(context, frame, false);
    if (Image* picture = renderer_.image()) context.drawImage(picture, Point(7, 32), nullptr, &frame);
}

bool WMinimapDlg::onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    const Rect frame = pictureFrame();
    if (point.x < frame.left || point.x >= frame.right || point.y < frame.top || point.y >= frame.bottom) {
        WDialog::onMousePress(point, button, modifiers);
        return true;
    }
    const Integer3 target = renderer_.toMapPosition(Point(point.x - 5, point.y - 30));
    if (WMapWindow* view = findMapView())
        view->glideTo(Vector3(static_cast<float>(target.x) / kMapUnitsPerWorldUnit,
                              static_cast<float>(target.y) / kMapUnitsPerWorldUnit,
                              static_cast<float>(target.z) / kMapUnitsPerWorldUnit));
    renderer_.setCentre(target);
    redrawMap();
    invalidate();
    return true;
}

void WMinimapDlg::onScale(Event* event) {
    (void)event;
    const float scale = scaleBox_->getValue();
    // A zero or negative scale would divide by zero or turn the map over.
    if (!std::isfinite(scale) || scale <= 0.0f) {
        scaleBox_->setValue(renderer_.scale());
        return;
    }
    renderer_.setScale(scale);
    redrawMap();
    invalidate();
}
