#pragma once
// What the map's drawing asks of the level editor, and the view switches it
// reads. The map cannot see the editor or the settings record (both live
// above the engine): the editor installs its hooks, and the application and
// the editor copy the switches into MapDrawOptions whenever they change.

#include <cstdint>

#include "engine/image/Color.h"

class MapEditorHooks {
public:
    virtual ~MapEditorHooks() = default;

    /// Whether the level editor's main window exists.
    virtual bool editorMainWindowExists() const { return false; }
    /// The editor's colour for the height band of a height (map units).
    virtual ColorVector heightBandColor(std::int32_t height) const {
        (void)height;
        return ColorVector::white;
    }

    /// The installed hooks (the no-op defaults when none is).
    static MapEditorHooks& current();
    /// Installs hooks the caller keeps alive; null puts the defaults back.
    static void install(MapEditorHooks* hooks);
    static void resetForTests() { install(nullptr); }
};

/// The settings the drawing passes read ("in the editor" and the floor hiding
/// are in MapViewOptions).
struct MapDrawOptions {
    bool dynamicLight = true;              ///< "render.dynamicLight"
    bool dynamicShadow = true;             ///< "render.dynamicShadow" (the lighting)
    bool viewGraphic = true;               ///< "editor.viewGraphic"
    bool viewBBox = false;                 ///< "editor.viewBBox"
    bool viewPoly = false;                 ///< "editor.viewPoly"
    bool viewFlags = false;                ///< "editor.viewFlags"
    bool viewRoofPopping = true;           ///< "editor.viewRoofPopping"
    bool viewReveal = false;               ///< "editor.viewReveal"
    bool viewLevelGhosting = false;        ///< "editor.viewLevelGhosting"
    bool viewLevelHiding = false;          ///< "editor.viewLevelHiding"
    bool viewInvisibleTiles = true;        ///< "editor.viewInvisibleTiles"
    bool viewOcclusion = false;            ///< "editor.viewOcclusion"
    ColorVector tintHL{0.2f, 0.2f, 1.0f};  ///< "editor.tintHL"
    float alphaHL = 0.3f;                  ///< "editor.alphaHL"
    bool levelColorGhosting = false;       ///< the editor's menu toggle "Level Color Ghosting" (not saved)
    bool repaintDebug = false;             ///< the window manager's repaint-debug switch

    /// The process-wide switches.
    static MapDrawOptions& current() {
        static MapDrawOptions options;
        return options;
    }
    static void resetForTests() { current() = MapDrawOptions(); }
};
