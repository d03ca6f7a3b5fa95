#pragma once
// The map cannot see the settings record: the application copies the
// switches the map's drawing and queries read into the map's own options.

class Options;
struct MapDrawOptions;
struct MapViewOptions;

/// The render switches and the editor's view switches of the record into the
/// map's drawing and view options. What the record does not hold (whether
/// the editor runs, its menu toggles) is left alone.
void copyMapSettings(const Options& options, MapDrawOptions& draw, MapViewOptions& view);
