/*
 * Copies switches field by field from the settings record into the options the map and the renders
 * read. These are plain copies, so a later change of the record shows only after the copy has been
 * made again.
 */
#include "std_app/MapSettings.h"

#include "common/Options.h"
#include "engine/map/MapEditorHooks.h"
#include "engine/map/MapViewOptions.h"
#include "engine/render/RenderOptions.h"

// A new switch in the record reaches the map only once it has a line here.
void copyMapSettings(const Options& options, MapDrawOptions& draw, MapViewOptions& view) {
    draw.dynamicLight = options.dynamicLight;
    draw.dynamicShadow = options.dynamicShadow;
    draw.viewGraphic = options.viewGraphic;
    draw.viewBBox = options.viewBBox;
    draw.viewPoly = options.viewPoly;
    draw.viewFlags = options.viewFlags;
    draw.viewRoofPopping = options.viewRoofPopping;
    draw.viewReveal = options.viewReveal;
    draw.viewLevelGhosting = options.viewLevelGhosting;
    draw.viewLevelHiding = options.viewLevelHiding;
    draw.viewInvisibleTiles = options.viewInvisibleTiles;
    draw.viewOcclusion = options.viewOcclusion;
    draw.tintHL = options.tintHL;
    draw.alphaHL = options.alphaHL;

    view.viewFloorHiding = options.viewFloorHiding;
    view.viewInvisibleEntities = options.viewInvisibleEntities;
}

void copyRenderSettings(const Options& options, RenderOptions& render) {
    render.aaTiles = options.aaTiles;
    render.aaSprites = options.aaSprites;
    render.smoothShade = options.smoothShade;
}
