/*
 * Maps a picker kind to a view over one of the shared colour tables, without copying the entries.
 */
#include "common/TintPresets.h"

#include "common/colours/ColourTables.h"

std::span<const TintEntry> tintPresetsOfKind(int kind) {
    switch (kind) {
        case 2:
            return Tables::skinColourTable;
        case 3:
            return Tables::hairColourTable;
        case 4:
            return Tables::baseColourTable;
        default:
            return {};
    }
}
