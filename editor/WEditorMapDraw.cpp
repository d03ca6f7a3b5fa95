// What the level editor's map view paints: its background, the guides under
// the map, the map, and over it the gesture's box or the placement preview,
// the north marker, camera bounds, zones and the tile information panel.

#include <algorithm>
#include <cstdio>

#include "common/Options.h"
#include "editor/EditorState.h"
#include "editor/WEditorMap.h"
#include "engine/display/DrawContext.h"
#include "engine/map/MapManager.h"
#include "engine/map/Tile.h"
#include "engine/map/TileData.h"
#include "engine/render/Render.h"
#include "engine/stream/BIStream.h"
#include "engine/style/Style.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/world/World.h"

namespace {

// Color's constructor takes blue, green, red and then alpha, while a ColorVector runs red, green,
// blue, so the channels are passed in reverse here. Only the three colour channels are scaled;
// alpha goes through untouched.
Color withAlpha(const ColorVector& colour, float scale, std::uint8_t alpha) {
    const auto channel = [scale](float value) {
        // The clamp comes before the cast because a float outside 0 to 255 has no defined value as
        // an 8-bit integer. The cast cuts the fraction off: 1.0 at scale 0.75 gives 191.25 and so
        // 191.
        return static_cast<std::uint8_t>(std::clamp(value * scale * 255.0f, 0.0f, 255.0f));
    };
    return Color(channel(colour.b), channel(colour.g), channel(colour.r), alpha);
}

const ColorVector kGuideGreen{0.0f, 1.0f, 0.0f};
const ColorVector kGuideCyan{0.0f, 1.0f, 1.0f};

/// The file name without its folders.
String baseNameOf(const String& path) {
    // Both kinds of slash count as separators, and base moves past each one found, so the last
    // wins. A path without a separator comes back whole; one that ends in a separator gives an
    // empty name.
    const char* base = path.c_str();
    for (const char* c = path.c_str(); *c != '\0'; ++c) {
        if (*c == '/' || *c == '\\') base = c + 1;
    }
    return String(base);
}

}  // namespace

// Paints from back to front: background, guides, map, gesture, markers and the information panel.
// What follows the World check may use theWorld freely, and the helpers called from here rely on
// that.
void WEditorMap::draw(DrawContext& context) {
    // The fill comes before the World check, so the view has its background even while no level
    // exists.
    if (Style* drawStyle = style())
        drawStyle->fillRect(context, Rect(0, 0, width(), height()), editorstate::mapBackgroundColor, true);
    if (theWorld == nullptr) return;
    // With a map to show, the map window clears the view first and calls drawUnderMap.
    if (!hasMission()) drawGuides(context);
    WMapWindow::draw(context);
    const Options& options = Options::instance();
    const bool over = mouseOverView();
    if (over) {
        // The default drag box, (0,0,0) to (1,1,1), counts as one cell, since a difference of 1 is
        // still allowed. Height plays no part in the test.
        const bool oneCell = std::abs(dragBox[0].x - dragBox[1].x) <= 1 && std::abs(dragBox[0].z - dragBox[1].z) <= 1;
        // Placing tiles shows either the box of a larger drag or, for a single cell, the preview
        // of the tile. Selecting tiles shows its box even for one cell, but not while
        // useVisibleCheck is on. Entity editing shows it only during a band selection, and the
        // other modes draw nothing here.
        if ((mode == SelectTiles && !editorstate::useVisibleCheck) || (mode == PlaceTiles && !oneCell) ||
            (mode == EditEntities && bandSelecting))
            drawDragBox(context);
        else if (mode == PlaceTiles)
            drawPlacementPreview(context);
    }
    drawNorthMarker(context);
    MapManager& map = theWorld->map;
    if (options.viewCameraBoundary) {
        const auto& area = map.getPlayArea();
        // The play area is held in units of four map units. The cast truncates, so 10.3 becomes
        // 41.
        const auto mapUnits = [](float v) { return static_cast<std::int32_t>(v * 4.0f); };
        drawRectAtHeight(context, Rect(mapUnits(area[0]), mapUnits(area[1]), mapUnits(area[2]), mapUnits(area[3])), 128,
                         Color(0, 255, 255, 255));
    }
    if (mode == PaintZones || options.viewZones) {
        Style* drawStyle = style();
        for (const Zone& zone : theWorld->zones) {
            const auto units = [](float v) { return static_cast<std::int32_t>(v * 4.0f); };
            // A Box3's far corner is exclusive, so one unit is added to the zone's last one. A
            // zone from 2.0 to 5.0 becomes 8 to 21.
            const Box3 box(units(zone.x0), units(zone.y0), units(zone.z0), units(zone.x1) + 1, units(zone.y1) + 1,
                           units(zone.z1) + 1);
            const ColorVector colour{zone.red, zone.green, zone.blue};
            drawWireBox(context, box, colour);
            // The wire box is drawn with the context alone; only the name needs a style, so a view
            // without one still shows the zones.
            if (drawStyle != nullptr) {
                const Point at = worldToScreen(Integer3(box.x0, box.y0, box.z0));
                drawStyle->drawText(context, nullptr, colour, Rect(at.x, at.y, at.x + 200, at.y + 16), zone.name, 0,
                                    false);
            }
        }
    }
    if (options.viewPlacementBB) {
        // The prototype is looked up through its handle at every draw, and nothing is drawn when
        // no entity comes back. One with a zero footprint has no box to show.
        if (const Entity* prototype = liveEntity(editorstate::placementPrototype)) {
            if (!prototype->footprint.isZero()) {
                drawWireBox(context,
                            Box3(prototype->position.x, prototype->position.y, prototype->position.z,
                                 prototype->farCorner.x, prototype->farCorner.y, prototype->farCorner.z),
                            kGuideGreen);
            }
        }
    }
    // Drawn last, so that no guide or wire box runs across the panel's text.
    if (over && showTileInfo) drawTileInfoPanel(context);
}

void WEditorMap::drawUnderMap(DrawContext& context) { drawGuides(context); }

// Dereferences theWorld unchecked; draw has tested it before it calls this or the map window. The
// guides lie at the height of the drag box's first corner, so they move up and down with the
// gesture.
void WEditorMap::drawGuides(DrawContext& context) {
    const Options& options = Options::instance();
    MapManager& map = theWorld->map;
    const std::int32_t y = dragBox[0].y;
    const auto line = [&](const Integer3& from, const Integer3& to, Color colour) {
        context.line(worldToScreen(from), worldToScreen(to), colour, nullptr);
    };
    if (options.viewRegion) {
        const Color blue(255, 0, 0, 255);
        // Corners up to the far edge, so the last row and column are closed too.
        for (std::int32_t j = map.gridZ0(); j <= map.gridZ1(); ++j) {
            // Each corner draws only the edges back to its lower neighbours in x and z, so no edge
            // is drawn twice, which would show with a translucent colour. Two by two regions have
            // nine corners and get twelve segments. The first column and row skip the neighbour
            // that would lie outside the grid.
            for (std::int32_t i = map.gridX0(); i <= map.gridX1(); ++i) {
                const Integer3 corner(256 * i, y, 256 * j);
                if (i > map.gridX0()) line(corner, Integer3(corner.x - 256, y, corner.z), blue);
                if (j > map.gridZ0()) line(corner, Integer3(corner.x, y, corner.z - 256), blue);
            }
        }
    }
    if (options.viewOrigin) {
        const Box3& bounds = map.getBounds();
        // The cross marks the middle of the map's bounds, not coordinate zero: bounds from 0 to
        // 512 put it at 256, with arms reaching from 1 to 511.
        const Integer3 centre((bounds.x0 + bounds.x1) / 2, y, (bounds.z0 + bounds.z1) / 2);
        const Color red(0, 0, 255, 128);
        line(centre, Integer3(centre.x + 255, y, centre.z), red);
        line(centre, Integer3(centre.x - 255, y, centre.z), red);
        line(centre, Integer3(centre.x, y, centre.z + 255), red);
        line(centre, Integer3(centre.x, y, centre.z - 255), red);
    }
    if (options.viewTileGrid) {
        const Vector3 centre = viewCentre();
        // At least 1, because the next two lines divide by it.
        const std::int32_t spacing = std::max(1, floorGridSpacing);
        // Dividing and multiplying back rounds the centre to a multiple of the spacing, so the
        // lines stay fixed to the map while the view scrolls. With spacing 6, a centre of 100.0 is
        // 400 map units and becomes 396.
        const std::int32_t cx = static_cast<std::int32_t>(centre.x * 4.0f) / spacing * spacing;
        const std::int32_t cz = static_cast<std::int32_t>(centre.z * 4.0f) / spacing * spacing;
        const Color green(0, 255, 0, 128);
        for (std::int32_t d = -120; d < 120; d += 6) {
            line(Integer3(cx + d, y + 1, cz - 120), Integer3(cx + d, y + 1, cz + 120), green);
            line(Integer3(cx - 120, y + 1, cz + d), Integer3(cx + 120, y + 1, cz + d), green);
        }
    }
}

std::array<Point, 8> WEditorMap::projectBoxCorners(const Box3& box) const {
    std::array<Point, 8> corners;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        // Index 5, for example, is bits 0 and 2, which picks x1, y0 and z1. The far coordinates
        // are projected as they stand, so a box one unit wide still has two distinct sides.
        corners[i] = worldToScreen(
            Integer3((i & 1) != 0 ? box.x1 : box.x0, (i & 2) != 0 ? box.y1 : box.y0, (i & 4) != 0 ? box.z1 : box.z0));
    }
    return corners;
}

void WEditorMap::invalidateBox(const Box3& box) {
    const std::array<Point, 8> corners = projectBoxCorners(box);
    // Starts from a real corner; an empty rectangle at zero would always stretch the area to the
    // window's origin.
    Rect area(corners[0].x, corners[0].y, corners[0].x, corners[0].y);
    for (const Point& p : corners) {
        area.left = std::min(area.left, p.x);
        area.top = std::min(area.top, p.y);
        area.right = std::max(area.right, p.x);
        area.bottom = std::max(area.bottom, p.y);
    }
    // The margin of two pixels takes in the lines that run along the border of the box.
    invalidateRect(Rect(area.left - 2, area.top - 2, area.right + 2, area.bottom + 2));
}

void WEditorMap::drawWireBox(DrawContext& context, const Box3& box, const ColorVector& colour) {
    const std::array<Point, 8> c = projectBoxCorners(box);
    const Color back = withAlpha(colour, 0.75f, 90);
    const Color front = withAlpha(colour, 1.0f, 128);
    // The hidden corner: lowest y, highest x and z (x1 = bit 0, z1 = bit 2).
    constexpr std::size_t kHidden = 1 | 4;
    // Corners joined by an edge differ in exactly one bit. Going only from a clear bit to the set
    // one visits each of the twelve edges once: corner 0 leads to 1, 2 and 4, and corner 7 starts
    // none.
    for (std::size_t a = 0; a < c.size(); ++a) {
        for (const std::size_t bit : {std::size_t{1}, std::size_t{2}, std::size_t{4}}) {
            if ((a & bit) != 0) continue;
            const std::size_t b = a | bit;
            // Three edges meet at the hidden corner 5: those from 1, from 4 and to 7. They are
            // drawn darker and fainter, which gives the box its depth.
            const bool behind = a == kHidden || b == kHidden;
            context.line(c[a], c[b], behind ? back : front, nullptr);
        }
    }
}

// The alpha of the given colour has no effect, because drawWireBox sets its own for the front and
// back edges.
void WEditorMap::drawColoredBox(DrawContext& context, const Box3& box, Color colour) {
    drawWireBox(context, box,
                ColorVector{static_cast<float>(colour.r) / 255.0f, static_cast<float>(colour.g) / 255.0f,
                            static_cast<float>(colour.b) / 255.0f});
}

// The rectangle lies flat on the map: its left and right are x, its top and bottom are z. The
// corners are projected one by one, since they need not form an upright rectangle on the screen.
void WEditorMap::drawRectAtHeight(DrawContext& context, const Rect& area, std::int32_t height, Color colour) {
    const Point a = worldToScreen(Integer3(area.left, height, area.top));
    const Point b = worldToScreen(Integer3(area.right, height, area.top));
    const Point c = worldToScreen(Integer3(area.right, height, area.bottom));
    const Point d = worldToScreen(Integer3(area.left, height, area.bottom));
    context.line(a, b, colour, nullptr);
    context.line(b, c, colour, nullptr);
    context.line(c, d, colour, nullptr);
    context.line(d, a, colour, nullptr);
}

// dragBox itself may have its corners in any order, depending on the direction of the drag, so the
// ordered box is used.
void WEditorMap::drawDragBox(DrawContext& context) { drawWireBox(context, dragBoxArea(), kGuideGreen); }

void WEditorMap::drawPlacementPreview(DrawContext& context) {
    MapManager& map = theWorld->map;
    const std::uint16_t tileId = currentTileId();
    if (tileId == 0 || map.isEmptyTile(tileId)) return;
    const Tile* tile = map.getTile(tileId);
    if (tile == nullptr) return;
    const Integer3& a = dragBox[0];
    // Read at every draw: the tile tool may have rewritten the file meanwhile.
    if (Ref<File> file = map.openTileStream(map.getTileFileName(tileId))) {
        BIStream in(true, file.get());
        Ref<TileData> data = TileData::readTileFile(in);
        // A file that is missing or holds no frames only loses the picture; the boxes below need
        // just the Tile and are still drawn.
        if (data && !data->frames().empty()) {
            const Point at = worldToScreen(a);
            const TileFrameOffset& offset = data->frameOffsets().front();
            // Shifts the image so that the tile's foot point lands on the projected cell, then
            // adds the first frame's own offset. With the cell at (200,150), foot (16,40) and
            // offset (0,2), the image goes to (184,112).
            context.drawImage(data->frames().front().get(),
                              Point(at.x - tile->footPosition.x + offset.x, at.y - tile->footPosition.y + offset.y),
                              nullptr, nullptr);
        }
    }
    const Integer3 size = tile->sizeVector();
    const Box3 box(a.x, a.y, a.z, a.x + size.x, a.y + size.y, a.z + size.z);
    const Options& options = Options::instance();
    if (options.viewPlaceHeight) {
        Box3 pillar = box;
        // The pillar joins the tile to height 128. A box from 140 to 150 gets 128 to 140, one from
        // 100 to 110 gets 110 to 128, and one that crosses the level, 120 to 135, gets the part
        // below it, 120 to 128.
        if (box.y0 >= 129) {
            pillar.y0 = 128;
            pillar.y1 = box.y0;
        } else if (box.y1 < 128) {
            pillar.y0 = box.y1;
            pillar.y1 = 128;
        } else if (box.y0 < 128) {
            pillar.y1 = 128;
        }
        // Equal ends are left only for a tile without height lying exactly at 128.
        if (pillar.y0 != pillar.y1) drawWireBox(context, pillar, kGuideCyan);
    }
    if (options.viewPlacementBB) drawWireBox(context, box, kGuideGreen);
}

void WEditorMap::drawNorthMarker(DrawContext& context) {
    const Color red(0, 0, 255, 90);
    // Fixed window points, so the marker stays in the top left corner however the map is scrolled.
    context.line(Point(3, 3), Point(43, 23), red, nullptr);
    context.line(Point(3, 3), Point(5, 12), red, nullptr);
    context.line(Point(3, 3), Point(12, 3), red, nullptr);
    // The label goes through the map's render: a hardware one draws it with
    // its own font over the finished frame.
    const ColorVector labelRed{1.0f, 0.0f, 0.0f};
    if (Render* render = theWorld != nullptr ? theWorld->map.getRender() : nullptr) {
        render->drawString(&context, style(), String("North"), Point(24, 5), &labelRed);
    } else if (Style* drawStyle = style()) {
        drawStyle->drawText(context, nullptr, labelRed, Rect(24, 5, 100, 21), String("North"), 0, false);
    }
}

void WEditorMap::drawTileInfoPanel(DrawContext& context) {
    const std::vector<PanelText> lines = tileInfoPanelText();
    Style* drawStyle = style();
    if (lines.empty() || drawStyle == nullptr) return;
    std::int32_t rows = 0;
    for (const PanelText& line : lines) rows = std::max(rows, line.row + 1);
    // Three rows in 52 pixels, 12 more for each further one.
    const std::int32_t panelHeight = 52 + 12 * std::max(0, rows - 3);
    // The panel takes the half of the view the mouse is not in, so it does not hide the object it
    // describes. In a view 600 high with the mouse at 100, a panel of 52 starts at 548.
    const std::int32_t top = mousePos().y < height() / 2 ? height() - panelHeight : 0;
    drawStyle->drawRaisedFrame(context, Rect(0, top, width(), top + panelHeight), true);
    for (const PanelText& line : lines) {
        const std::int32_t y = top + 10 + 12 * line.row;
        drawStyle->drawText(context, nullptr, ColorVector{0.0f, 0.0f, 0.0f}, Rect(line.x, y, width(), y + 12),
                            line.text, 0, false);
    }
}

std::vector<WEditorMap::PanelText> WEditorMap::tileInfoPanelText() const {
    std::vector<PanelText> lines;
    if (theWorld == nullptr || theWorld->map.drawnObjects().empty()) return lines;
    const MapManager& map = theWorld->map;
    // The last object in the drawn list is the one on top. The emptiness check above must stay
    // ahead of this, as back() on an empty list is undefined.
    const MapObjectCore& object = *theWorld->map.drawnObjects().back();
    char line[160];
    // All texts are formatted in the one buffer, so each snprintf needs its add before the next
    // one overwrites it. A text that is too long is cut at 159 characters.
    const auto add = [&](std::int32_t x, std::int32_t row) { lines.push_back(PanelText{x, row, String(line)}); };
    if (object.isTileInstance()) {
        std::snprintf(line, sizeof line, "Tile Details:  %s", baseNameOf(map.getTileFileName(object.tileId)).c_str());
        add(10, 0);
        std::snprintf(line, sizeof line, "Bounding Box v1: %d %d %d,  Bounding Box v2: %d %d %d", object.position.x,
                      object.position.y, object.position.z, object.farCorner.x, object.farCorner.y, object.farCorner.z);
        add(10, 1);
        static constexpr struct {
            char letter;
            std::uint16_t bit;
        } kFlagLetters[] = {{'E', 0x01}, {'A', 0x02}, {'W', 0x04}, {'V', 0x08},  {'C', 0x10},
                            {'S', 0x20}, {'P', 0x40}, {'I', 0x80}, {'X', 0x100}, {'T', 0x800}};
        char flags[] = "Flags:---------------";
        for (std::size_t i = 0; i < std::size(kFlagLetters); ++i) {
            // A letter's place is its index in the table, not its bit number: the tenth entry,
            // 0x800, goes to position 15. Flags of 0x05 read "E-W" followed by dashes. The string
            // must stay at least six characters longer than the table.
            if ((object.flags & kFlagLetters[i].bit) != 0) flags[6 + i] = kFlagLetters[i].letter;
        }
        // Heights are shown relative to 128, as in the new level dialog's Default Y box, so 127
        // reads -1.
        std::snprintf(line, sizeof line, "Ycoord: %d  %s", object.position.y - 128, flags);
        add(10, 2);
        const auto& groups = map.manualGroups();
        // Group 0 and an index beyond the list both read "None"; the size test must come before
        // the groups are indexed.
        const bool named = object.manualGroup != 0 && object.manualGroup < groups.size() &&
                           groups[object.manualGroup].name.length() > 0;
        const std::int32_t steps[] = {95, 65, 50, 50};
        // The editor's frame counter stands in the map's bottom right corner:
        // where the groups' columns would run under it, they take a row of their own.
        std::int32_t x = 10 + 230;
        std::int32_t row = 2;
        // The columns need 240 + 260 + 70 = 570 pixels, with 61 kept free, so they share the third
        // row from a width of 631. At 630 they move to a fourth row, and drawTileInfoPanel grows
        // the panel from 52 to 64 pixels.
        if (x + steps[0] + steps[1] + steps[2] + steps[3] + kLastPanelColumnWidth > width() - kFrameCounterRoom) {
            x = 10;
            row = 3;
        }
        std::snprintf(line, sizeof line, "MGrp: %s", named ? groups[object.manualGroup].name.c_str() : "None");
        add(x, row);
        const int values[] = {object.autoGroup, object.underGroup, object.occlusion, object.uniqueId};
        const char* formats[] = {"AGrp:%d", "UGrp:%d", "Occl:%d", "Id:%d"};
        for (std::size_t i = 0; i < std::size(values); ++i) {
            // A step is the width of the column before it, so x moves on before the text is added.
            // From 240 the columns stand at 335, 400, 450 and 500. The steps, values and formats
            // must stay in the same order.
            x += steps[i];
            std::snprintf(line, sizeof line, formats[i], values[i]);
            add(x, row);
        }
    } else {
        std::snprintf(line, sizeof line, "Entity Details:");
        add(10, 0);
        std::snprintf(line, sizeof line, "Ycoord: %d", object.position.y - 128);
        add(10, 1);
        std::snprintf(line, sizeof line, "Origin: %d %d %d", object.position.x, object.position.y, object.position.z);
        add(10, 2);
    }
    return lines;
}
