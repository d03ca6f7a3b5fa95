#pragma once
// The settings the renders read on every draw. The render cannot see the
// settings record (it lives above the engine): the application copies the
// switches here whenever they change.

struct RenderOptions {
    bool aaTiles = true;      ///< "render.aaTiles": tiles keep their soft alpha edges
    bool aaSprites = true;    ///< "render.aaSprites": sprites keep their soft alpha edges
    bool smoothShade = true;  ///< "render.smoothShade": corner lights interpolated across a tile

    /// The process-wide switches.
    static RenderOptions& current() {
        static RenderOptions options;
        return options;
    }
    /// Test hook: back to the defaults.
    static void resetForTests() { current() = RenderOptions(); }
};
