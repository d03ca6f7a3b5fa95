// Drawing the world map: tiles under fog, locations and labels, the party
// marker, the destination and the frame; and the save-game thumbnail.

#include <algorithm>
#include <cstring>

#include "campaign/Campaign.h"
#include "campaign/world_map/WWorldWindow.h"
#include "campaign/world_map/WorldMapInternal.h"
#include "campaign/world_map/WorldMapOwner.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/display/DrawContext.h"
#include "engine/font/Font.h"
#include "engine/gui/GuiColour.h"
#include "engine/image/Image.h"
#include "engine/image/Image32.h"
#include "engine/image/ZarDrawState.h"

using worldmapinternal::truncated;

namespace {

// A location's picture and its label share this opacity, so both blend into the map alike.
constexpr std::uint8_t kLocationOpacity = 217;
constexpr const char* kGenericMissionTexts = "locale/game/generic_mission.txt";

/// A float channel as a shade byte: 1.0 keeps the colour.
std::uint8_t shadeByte(float channel) { return static_cast<std::uint8_t>(std::clamp(channel * 255.0f, 0.0f, 255.0f)); }

/// Multiplies the next image draw by one colour.
void shadeWith(const ColorVector& colour) {
    // Color takes its channels as blue, green, red, alpha, so the order here is deliberate;
    // swapping it would exchange the red and blue of each tint.
    const Color corner(shadeByte(colour.b), shadeByte(colour.g), shadeByte(colour.r), 255);
    // Four equal corners give a flat tint instead of a gradient across the picture.
    const Color corners[4] = {corner, corner, corner, corner};
    // The shade sits in shared draw state and outlives this call, so each caller follows its image
    // draw with resetZarDrawState; without that the tint would carry over to later pictures.
    setZarShade(corners);
}

/// The marker's tint by its picture.
ColorVector markerTint(std::int32_t index) {
    // The destination is dark red, a moving or blinking party amber; the resting marker and the
    // enter marker take the default green.
    switch (index) {
        case WWorldWindow::kDest:
            return ColorVector(0.5f, 0.0f, 0.0f);
        case WWorldWindow::kEncounter:
        case WWorldWindow::kEncounterAlt:
        case WWorldWindow::kMoving:
            return ColorVector(196.0f / 255.0f, 160.0f / 255.0f, 40.0f / 255.0f);
        default:
            return ColorVector(0.0f, 0.8f, 0.0f);
    }
}

}  // namespace

// The order of the layers matters. Tiles, locations and the party marker come first, then black
// squares over the covered cells, which hide any part of a picture or label reaching into them.
// The destination marker follows the fog, so it shows even on ground not yet seen, and the frame
// lies over everything.
void WWorldWindow::draw(DrawContext& context) {
    // Painted before the campaign check, so the editor shows a black area even with no campaign
    // loaded.
    if (editorMode_) context.rect(Rect(0, 0, width(), height()), Color::black, 1, nullptr);
    if (theCampaign == nullptr) return;
    Campaign& campaign = *theCampaign;
    const std::int32_t size = campaign.cellSize;
    const std::int32_t viewX = truncated(campaign.viewX);
    const std::int32_t viewY = truncated(campaign.viewY);
    Rect cells(0, 0, 0, 0);
    Point offset(0, 0);
    // Guards the divisions below. With a cell size of 0 the cell range stays empty, and the tile
    // and fog loops do nothing.
    if (size > 0) {
        const auto columns = static_cast<std::int32_t>(campaign.grid.size());
        // Right and bottom are exclusive, and the extra 1 takes in the partly visible last cell.
        // With cells of 50, a view at x 120 and a width of 600, the columns run from 120 / 50 = 2
        // up to, not including, 720 / 50 + 1 = 15. The clamps keep the range inside the grid.
        cells = Rect(std::clamp(viewX / size, 0, columns), std::clamp(viewY / size, 0, campaign.gridHeight),
                     std::clamp((viewX + width()) / size + 1, 0, columns),
                     std::clamp((viewY + height()) / size + 1, 0, campaign.gridHeight));
        // How far the first cell is scrolled out of the view: at x 120 with cells of 50 this is
        // 20, so column 2 is drawn at x -20.
        offset = Point(viewX % size, viewY % size);
    }
    drawTiles(context, campaign, cells, offset);
    drawLocations(context, campaign);

    std::int32_t marker = kPos;
    // An encounter takes precedence over travel. The marker blinks because odd and even counter
    // values pick different pictures; 0 means no encounter is running.
    if (encounterCounter_ >= 1) {
        marker = encounterCounter_ % 2 != 0 ? kEncounter : kEncounterAlt;
    } else if (travelling_) {
        marker = kMoving;
    }
    drawMarker(context, marker, campaign.partyX, campaign.partyY);
    // The enter marker is laid over the resting one, and only while the party neither travels nor
    // has an encounter.
    if (marker == kPos && hover_) drawMarker(context, kEnter, campaign.partyX, campaign.partyY);

    if (!editorMode_) {
        for (std::int32_t c = cells.left; c < cells.right; ++c) {
            for (std::int32_t r = cells.top; r < cells.bottom; ++r) {
                if (campaign.getFog(c, r) != 0) continue;
                const Point at((c - cells.left) * size - offset.x, (r - cells.top) * size - offset.y);
                context.rect(Rect(at.x, at.y, at.x + size, at.y + size), Color::black, 1, nullptr);
            }
        }
    }
    if (travelling_) drawMarker(context, kDest, destination_[0], destination_[1]);
    if (!editorMode_) drawFrame(context);
}

void WWorldWindow::drawTiles(DrawContext& context, Campaign& campaign, const Rect& cells, const Point& offset) {
    const std::int32_t size = campaign.cellSize;
    // The owner may be null even in editor mode; value and total then stay -1, the tint is white
    // and no number is written.
    WorldMapOwner* editor = editorMode_ ? owner() : nullptr;
    for (std::int32_t c = cells.left; c < cells.right; ++c) {
        const std::vector<CampaignTile>& column = campaign.grid[static_cast<std::size_t>(c)];
        // The column's own length is checked as well as the range, since a column may hold fewer
        // rows than gridHeight.
        for (std::int32_t r = cells.top; r < cells.bottom && static_cast<std::size_t>(r) < column.size(); ++r) {
            const std::int32_t fog = campaign.getFog(c, r);
            if (!editorMode_ && fog == 0) continue;
            ImageZAR* picture = column[static_cast<std::size_t>(r)].image.get();
            if (picture == nullptr) continue;
            const Point at((c - cells.left) * size - offset.x, (r - cells.top) * size - offset.y);
            std::int32_t value = -1;
            std::int32_t total = -1;
            // A whole percentage, rounded down: a value of 3 in a total of 8 gives 37. The product
            // is taken in 64 bits so that large weights cannot overflow it.
            std::int32_t percent = 0;
            if (editorMode_) {
                value = editor != nullptr ? editor->cellValue(c, r) : -1;
                total = editor != nullptr ? editor->cellTotal(c, r) : -1;
                // A cell whose weights sum to 0 shows 0 per cent rather than divide by it.
                percent = total > 0 ? static_cast<std::int32_t>(static_cast<std::int64_t>(value) * 100 / total) : 0;
                // The colour follows the same mode as the label: the cell's total when raw values
                // are shown, otherwise the percentage.
                const ColorVector tint =
                    editor != nullptr ? editor->weightColour(rawValues ? total : percent) : ColorVector::white;
                shadeWith(tint);
            } else if (fog == 1) {
                // Fog 1 draws the tile at half brightness. Fog 0 was skipped above, and other
                // values keep the full colours.
                shadeWith(ColorVector(0.5f, 0.5f, 0.5f));
            }
            context.drawImage(picture, at, nullptr, nullptr);
            resetZarDrawState();
            if (editorMode_ && value >= 0 && font() != nullptr) {
                String label;
                if (rawValues) {
                    label.format("%d / %d", value, total);
                } else {
                    label.format("%d", percent);
                }
                const Rect box(at.x, at.y, at.x + 40, at.y + 40);
                const ColorVector old = font()->getColour();
                font()->setColour(ColorVector::white);
                context.drawText(at, font(), label, &box);
                font()->setColour(old);
            }
        }
    }
}

void WWorldWindow::drawLocations(DrawContext& context, Campaign& campaign) {
    const std::int32_t viewX = truncated(campaign.viewX);
    const std::int32_t viewY = truncated(campaign.viewY);
    // Read once for all the labels, not once per label.
    Dictionary genericTexts;
    // Set by the first label that needs the table, so a draw in which every name is already known
    // never loads it.
    bool genericTextsLoaded = false;
    for (CoreMission& mission : campaign.coreMissions) {
        if (!editorMode_ && mission.state == CoreMission::Covered) continue;
        const std::int32_t x = mission.locX - viewX;
        const std::int32_t y = mission.locY - viewY;
        drawLocation(context, mission.color, x, y, mission.radius);
        const String label = locationLabel(mission, genericTexts, genericTextsLoaded);
        // Has to be set again here, because drawLocation resets the draw state before it returns.
        ZarDrawState::opacity = kLocationOpacity;
        // The label box is 200 wide and 20 high and starts at the location's lower edge: a centre
        // of (300, 200) with radius 25 gives x 200 to 400 and y 225 to 245.
        drawCentredText(context, label, Rect(x - 100, y + mission.radius, x + 100, y + mission.radius + 20),
                        mission.color);
        resetZarDrawState();
    }
}

String WWorldWindow::locationLabel(CoreMission& mission, Dictionary& genericTexts, bool& genericTextsLoaded) const {
    // A player has not learnt an uncovered place's name yet; its designer has.
    if (!editorMode_ && mission.state == CoreMission::UnCovered) return unknownLabel_;
    if (mission.vehicleMission) return mission.name;
    // CoreMission::getDisplayName's answer, from the table read once.
    if (mission.displayName.empty()) {
        // The flag is set whatever the load brought, so a missing table is not tried again for
        // each label.
        if (!genericTextsLoaded) genericTexts.Load(String(kGenericMissionTexts));
        genericTextsLoaded = true;
        // Kept in the mission itself, which is why it is passed as non-const; once the name is
        // filled, later draws skip the table.
        mission.displayName = genericTexts.Find(mission.name);
    }
    return mission.displayName;
}

void WWorldWindow::drawCentredText(DrawContext& context, const String& text, const Rect& box,
                                   const ColorVector& colour) {
    Font* labelFont = font();
    if (labelFont == nullptr || text.empty()) return;
    const Point extent = labelFont->textSize(text);
    // A text of 60 x 14 in a 200 x 20 box at (200, 225) starts at (270, 228). One wider than the
    // box gets a negative margin and spills out evenly on both sides.
    const Point at(box.left + (box.width() - extent.x) / 2, box.top + (box.height() - extent.y) / 2);
    const ColorVector old = labelFont->getColour();
    // A place's colour may be the map's own where it stands: a halo keeps the name readable.
    labelFont->setColour(guicolour::haloFor(colour));
    // The halo is the text drawn four times, one pixel off each way; the true colour must come
    // last to lie on top.
    for (const Point& step : {Point(-1, 0), Point(1, 0), Point(0, -1), Point(0, 1)})
        context.drawText(Point(at.x + step.x, at.y + step.y), labelFont, text, nullptr);
    labelFont->setColour(colour);
    context.drawText(at, labelFont, text, nullptr);
    labelFont->setColour(old);
}

// Takes map pixels and reads theCampaign unchecked; draw has already returned when it is null.
void WWorldWindow::drawMarker(DrawContext& context, std::int32_t index, float x, float y) {
    const Campaign& campaign = *theCampaign;
    Image* picture = image(index);
    // Without its picture the marker is still shown, as a yellow ring 10 pixels across.
    if (picture == nullptr) {
        const std::int32_t cx = truncated(x - campaign.viewX);
        const std::int32_t cy = truncated(y - campaign.viewY);
        context.ellipse(Rect(cx - 5, cy - 5, cx + 5, cy + 5), Color::yellow, false, nullptr);
        return;
    }
    resetZarDrawState();
    shadeWith(markerTint(index));
    // Centres the picture on the point and truncates only after the float subtraction: x 310.6, a
    // picture 21 wide and a view at 100.3 give 200.3, so 200.
    const Point at(truncated(x - static_cast<float>(picture->width() / 2) - campaign.viewX),
                   truncated(y - static_cast<float>(picture->height() / 2) - campaign.viewY));
    context.drawImage(picture, at, nullptr, nullptr);
    resetZarDrawState();
}

void WWorldWindow::drawLocation(DrawContext& context, const ColorVector& colour, std::int32_t x, std::int32_t y,
                                std::int32_t radius) {
    // The radius only chooses among four pictures, which are drawn unscaled: above 31 the L one,
    // 22 to 31 the S one, 15 to 21 the 20 one, and below 15 the 10 one.
    std::int32_t index = kLocation10;
    if (radius > 31) {
        index = kLocationL;
    } else if (radius >= 22) {
        index = kLocationS;
    } else if (radius >= 15) {
        index = kLocation20;
    }
    Image* picture = image(index);
    if (picture == nullptr) {
        const Color ring(shadeByte(colour.b), shadeByte(colour.g), shadeByte(colour.r), 255);
        // The ring standing in for a missing picture does use the exact radius.
        context.ellipse(Rect(x - radius, y - radius, x + radius, y + radius), ring, false, nullptr);
        return;
    }
    shadeWith(colour);
    ZarDrawState::opacity = kLocationOpacity;
    context.drawImage(picture, Point(x - picture->width() / 2, y - picture->height() / 2), nullptr, nullptr);
    resetZarDrawState();
}

Rect WWorldWindow::frameCornerRect(std::int32_t index) const {
    // Fixed places on the world map screen, whatever the view's own place.
    Point corner;
    switch (index) {
        case kFrameTopLeft:
            corner = Point(24, 13);
            break;
        case kFrameBottomLeft:
            corner = Point(25, 541);
            break;
        case kFrameTopRight:
            corner = Point(589, 14);
            break;
        case kFrameBottomRight:
            corner = Point(589, 541);
            break;
        default:
            return Rect();
    }
    const Image* picture = image(index);
    // drawFrame relies on the empty rectangle to leave out a corner without a picture.
    if (picture == nullptr) return Rect();
    return Rect(corner.x, corner.y, corner.x + picture->width(), corner.y + picture->height());
}

void WWorldWindow::drawFrame(DrawContext& context) {
    for (const std::int32_t index : {kFrameTopLeft, kFrameBottomLeft, kFrameTopRight, kFrameBottomRight}) {
        const Rect place = frameCornerRect(index);
        // The corners are in the parent's coordinates while drawing is relative to the view, so
        // the view's own origin is taken off.
        if (!place.isEmpty())
            context.drawImage(image(index), Point(place.left - rect().left, place.top - rect().top), nullptr, nullptr);
    }
}

Ref<Image32> renderWorldMapThumbnail(WWorldWindow& view) {
    auto picture = makeRef<Image32>(Point(600, 375));
    // Also the whole picture when there is no campaign to draw.
    picture->rect(Rect(0, 0, 600, 375), Color::black, true, nullptr);
    if (theCampaign != nullptr) {
        const float oldX = theCampaign->viewX;
        const float oldY = theCampaign->viewY;
        // The view draws from the campaign's origin, so moving that origin chooses the part shown:
        // it starts 30 pixels right of and 100 below the view's corner. The fields are set
        // directly, not through setView, which would keep the origin inside the map, and must be
        // put back after the draw because the live view reads them too.
        theCampaign->viewX = oldX + 30.0f;
        theCampaign->viewY = oldY + 100.0f;
        DrawContext context(picture.get(), Rect(0, 0, 600, 375));
        view.draw(context);
        theCampaign->viewX = oldX;
        theCampaign->viewY = oldY;
    }
    // Runs last so that every pixel ends opaque, whatever alpha the drawing left behind.
    for (std::int32_t y = 0; y < 375; ++y) {
        for (std::int32_t x = 0; x < 600; ++x) {
            Color c = picture->getPixel(Point(x, y));
            c.a = 255;
            picture->setPixel(Point(x, y), c);
        }
    }
    return picture;
}
