#pragma once
// The "Mini Map" dialog: an overview of the level drawn by the minimap
// renderer, a scale box, and a click that glides the frame's map view to
// the point clicked. It keeps nothing: closing it loses its scale.

#include <cstdint>

#include "engine/gui/WDialog.h"
#include "game/gui/map/MinimapRenderer.h"

class Event;
class WFloatBox;
class WMapWindow;

class WMinimapDlg : public WDialog {
public:
    static constexpr std::int32_t kImageWidth = 386;
    static constexpr std::int32_t kImageHeight = 336;

    /// Centres itself in the parent keeping the rectangle's size; its first
    /// centre is the map view's. The map view is read here and found again
    /// among the parent's children at every click, never kept.
    WMinimapDlg(WWindow* parent, const Rect& rect, WMapWindow* mapView);
    ~WMinimapDlg() override;

    void draw(DrawContext& context) override;
    /// A press inside the sunken frame is a map click; any other drags the dialog.
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    /// Takes a scale above zero; anything else puts the previous one back in the box.
    void onScale(Event* event);

    const MinimapRenderer& renderer() const { return renderer_; }
    WFloatBox* scaleBox() const { return scaleBox_; }
    /// The frame around the picture, in the dialog's coordinates.
    Rect pictureFrame() const { return Rect(5, 30, width() - 5, height() - 30); }

private:
    /// The parent's map view, when it has one.
    WMapWindow* findMapView() const;
    void redrawMap();

    WFloatBox* scaleBox_ = nullptr;
    MinimapRenderer renderer_;
};
