#include "editor/WEditorMap.h"

#include "editor/EditorState.h"
#include "engine/gui/WindowEvent.h"
#include "engine/style/Style.h"

WEditorMap::WEditorMap(WWindow* parent, MapViewer* viewer, const Rect& rect, const EventCallback& onMapEvent)
    : WMapWindow(parent, viewer, rect), onMapEvent_(onMapEvent) {}

WEditorMap::~WEditorMap() = default;

void WEditorMap::draw(DrawContext& context) {
    // The map leaves uncovered ground showing the editor's background.
    if (Style* drawStyle = style())
        drawStyle->fillRect(context, Rect(0, 0, width(), height()), editorstate::mapBackgroundColor, true);
    WMapWindow::draw(context);
}

Color WEditorMap::emptyAreaColor() const { return Style::toColor(editorstate::mapBackgroundColor); }

bool WEditorMap::onMouseMove(const Point& point, std::uint16_t modifiers) {
    const bool handled = WMapWindow::onMouseMove(point, modifiers);
    WindowEvent event(this);
    onMapEvent_.post(&event);
    return handled;
}

void WEditorMap::clearGesture() {
    mouseDown = false;
    bandSelecting = false;
    dragging = false;
    dragBox[0] = Integer3(0, 0, 0);
    dragBox[1] = Integer3(1, 1, 1);
}
