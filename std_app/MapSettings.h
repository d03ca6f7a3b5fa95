#pragma once
// The map cannot see the settings record: the application copies the
// switches the map's drawing and queries read into the map's own options.

class Options;
struct MapDrawOptions;
struct MapViewOptions;
struct RenderOptions;

/// The render switches and the editor's view switches of the record into the
/// map's drawing and view options. What the record does not hold (whether
/// the editor runs, its menu toggles) is left alone.
void copyMapSettings(const Options& options, MapDrawOptions& draw, MapViewOptions& view);

/// The switches the renders read on every draw.
void copyRenderSettings(const Options& options, RenderOptions& render);
