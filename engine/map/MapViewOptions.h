#pragma once
// The editor view switches the map's queries and passes read. The map cannot
// see the settings record (it lives above the engine): the application and
// the level editor copy the switches here whenever they change.

struct MapViewOptions {
    bool inEditor = false;              ///< the program runs as the level editor
    bool viewFloorHiding = false;       ///< "editor.viewFloorHiding"
    bool viewInvisibleEntities = true;  ///< "editor.viewInvisibleEntities"

    /// The process-wide switches.
    static MapViewOptions& current() {
        static MapViewOptions options;
        return options;
    }
    /// Test hook: back to the defaults.
    static void resetForTests() { current() = MapViewOptions(); }
};
