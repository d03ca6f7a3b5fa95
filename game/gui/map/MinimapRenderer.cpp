/*
 * Turns map boxes and entities into picture points through one routine, scaledOffset, so tiles,
 * markers and the view frame line up. Changes of size, scale or centre recompute frame_ by
 * projecting the picture's corners back to the map, and raise dirty_. A draw rebuilds the cached
 * tiles_ only when dirty_ is set, copies them over image_ and lays the markers and the view frame
 * on that copy. frame_ is both the search box for tiles and the test for which marker picture an
 * entity gets. The pictures exist only after setSize, and until then draw does nothing.
 */
#include "game/gui/map/MinimapRenderer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "common/Options.h"
#include "engine/display/DrawContext.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/image/Palette.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/MapSearch.h"
#include "engine/map/Tile.h"
#include "engine/map/TileFlags.h"
#include "engine/math/Saturate.h"
#include "engine/profile/Profile.h"
#include "game/entity/Entity.h"
#include "game/world/Player.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"

namespace {

// Colours are blue, green, red, alpha.
const Color kMinimapBlack(0, 0, 0, 255);
const Color kMinimapWall(0, 255, 0, 255);
// With blue first, this is yellow, and the view frame's (255, 0, 0) is blue.
const Color kMinimapStair(0, 255, 255, 255);
const Color kMinimapSolid(0, 100, 0, 255);
const Color kMinimapExit(45, 45, 45, 255);
const Color kMinimapFloor(56, 78, 92, 255);
const Color kMinimapViewFrame(255, 0, 0, 255);

// Unlike the colours above, these run red, green, blue.
const ColorVector kMarkerWhite(1.0f, 1.0f, 1.0f);
const ColorVector kMarkerRed(1.0f, 0.0f, 0.0f);
const ColorVector kMarkerGreen(0.0f, 1.0f, 0.0f);
const ColorVector kMarkerGrey(0.5f, 0.5f, 0.5f);

/// Twice the signed area; positive for a clockwise order on screen.
std::int64_t minimapWinding(const std::vector<Point>& points) {
    // The products are taken in 64 bits because two 32-bit coordinates multiplied can overflow 32.
    // The square (0,0), (1,0), (1,1), (0,1) gives 2, which is clockwise with y pointing down.
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point& a = points[i];
        const Point& b = points[(i + 1) % points.size()];
        sum += std::int64_t{a.x} * b.y - std::int64_t{b.x} * a.y;
    }
    return sum;
}

/// The tile search and the marker pass, counted while profiling is on.
Profile& minimapDrawSection() {
    static Profile section("MinimapDraw");
    return section;
}

// Infinity is above 0, so the comparison alone would let it through.
bool usableScale(float scale) { return std::isfinite(scale) && scale > 0.0f; }

/// Paints every tile instance the box touches into the work picture; floors,
/// when shown, go under everything else whatever order the map gives them in.
class BuildMiniMapTiles : public MapSearch {
public:
    // Keeps references to the target and the projection function, so both must outlive the search.
    // The search only collects polygons; nothing is drawn until paint.
    BuildMiniMapTiles(MapManager& map, DrawContext& target, const std::function<Point(const Integer3&)>& project,
                      bool showsFloors)
        : map_(map), target_(target), project_(project), showsFloors_(showsFloors) {
        includeTrellis = 1;
        includeEthereal = 0;
    }

    void test(MapObjectCore* object) override {
        if (!commonHit(object)) return;
        if (!object->isTileInstance() || object->tileId == 0) return;
        Tile* tile = map_.getTile(object->tileId);
        // A tile not yet in memory is loaded on demand; if that fails the object is left out of
        // the picture.
        if (tile == nullptr && map_.loadTile(object->tileId)) tile = map_.getTile(object->tileId);
        if (tile == nullptr) return;
        // An exit counts as one only while the world has its exit grids on. With them off, an exit
        // on a floor tile is treated as plain floor.
        const bool exit = (object->flags & TileFlag::kExit) != 0 && theWorld != nullptr && theWorld->exitGridsOn != 0;
        const auto kind = static_cast<TileKind>(tile->kind);
        // Exits skip this branch, so they are painted even when floors are left out.
        if (kind == TileKind::Floor && !exit) {
            if (showsFloors_) floors_.push_back(corners(*object));
            return;
        }
        // The later assignments win: an exit on a wall or stair tile gets the wall or stair
        // colour, and the exit colour stays for the other kinds.
        Color colour = exit ? kMinimapExit : kMinimapSolid;
        if (kind == TileKind::Wall) colour = kMinimapWall;
        if (kind == TileKind::Stair) colour = kMinimapStair;
        others_.push_back({corners(*object), colour});
    }

    void paint() {
        for (const std::vector<Point>& floor : floors_) target_.polygon(floor, kMinimapFloor, nullptr);
        for (const auto& [points, colour] : others_) target_.polygon(points, colour, nullptr);
    }

private:
    std::vector<Point> corners(const MapObjectCore& object) const {
        const Integer3& a = object.position;
        const Integer3& b = object.farCorner;
        // Height is dropped to 0, so tiles of different levels land on their ground plan. The
        // corners go round the box, not across it, or the polygon would cross itself.
        std::vector<Point> points{project_(Integer3(a.x, 0, a.z)), project_(Integer3(a.x, 0, b.z)),
                                  project_(Integer3(b.x, 0, b.z)), project_(Integer3(b.x, 0, a.z))};
        // The projection can turn the corners either way round; reversing a negative winding means
        // polygon is never given a counter-clockwise shape.
        if (minimapWinding(points) < 0) std::reverse(points.begin(), points.end());
        return points;
    }

    MapManager& map_;
    DrawContext& target_;
    const std::function<Point(const Integer3&)>& project_;
    bool showsFloors_;
    std::vector<std::vector<Point>> floors_;
    std::vector<std::pair<std::vector<Point>, Color>> others_;
};

/// Each pixel of the destination the mean of a square of two by two of the source.
void halveInto(Image32& source, Image32& destination) {
    ImageLock sourceLock(source);
    ImageLock destinationLock(destination);
    // Halving rounds down, so for an odd source the last column or row is ignored and 2 * x + 1
    // stays inside the picture.
    const std::int32_t w = std::min(destination.width(), source.width() / 2);
    const std::int32_t h = std::min(destination.height(), source.height() / 2);
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            // Sums need more than a byte, since four channels of 255 make 1020. The mean rounds
            // down: 255, 255, 0 and 0 give 510 / 4 = 127.
            int sum[4] = {0, 0, 0, 0};
            for (const Point d : {Point(0, 0), Point(1, 0), Point(0, 1), Point(1, 1)}) {
                const Color c = source.getPixel(Point(2 * x + d.x, 2 * y + d.y));
                sum[0] += c.b;
                sum[1] += c.g;
                sum[2] += c.r;
                sum[3] += c.a;
            }
            destination.setPixel(Point(x, y),
                                 Color(static_cast<std::uint8_t>(sum[0] / 4), static_cast<std::uint8_t>(sum[1] / 4),
                                       static_cast<std::uint8_t>(sum[2] / 4), static_cast<std::uint8_t>(sum[3] / 4)));
        }
    }
}

}  // namespace

MinimapRenderer::MinimapRenderer() {
    const float setting = Options::instance().minimapZoom;
    scale_ = usableScale(setting) ? setting : kDefaultScale;
    insideMarker_ = imageFormatManager().getImage(String("gui/misc/mmap/circle1"), false);
    outsideMarker_ = imageFormatManager().getImage(String("gui/misc/mmap/circle5"), false);
}

void MinimapRenderer::setSize(std::int32_t width, std::int32_t height) {
    // The work picture doubles these sides, so it is at most 16384 by 16384.
    size_ = Point(std::clamp(width, 1, 8192), std::clamp(height, 1, 8192));
    tiles_ = makeRef<Image32>(size_);
    image_ = makeRef<Image32>(size_);
    work_ = makeRef<Image32>(Point(size_.x * 2, size_.y * 2));
    const Rect whole(0, 0, size_.x, size_.y);
    tiles_->rect(whole, kMinimapBlack, true, nullptr);
    image_->rect(whole, kMinimapBlack, true, nullptr);
    // The size decides how much of the map is covered, so the frame is recomputed, which also
    // marks the tiles.
    updateFrame();
}

void MinimapRenderer::setScale(float scale) {
    // The frame and the reverse projection divide by it.
    if (!usableScale(scale)) scale = kDefaultScale;
    // An unchanged scale keeps the cached tiles. The check has to follow the replacement above,
    // because a NaN equals nothing and would always count as a change.
    if (scale == scale_) return;
    scale_ = scale;
    updateFrame();
}

void MinimapRenderer::setCentre(const Integer3& centre) {
    // Lets a caller set the centre at every draw without repainting the tiles while it stands
    // still.
    if (centre == centre_) return;
    centre_ = centre;
    updateFrame();
}

void MinimapRenderer::setShowsFloors(bool shows) {
    if (shows == showsFloors_) return;
    showsFloors_ = shows;
    dirty_ = true;
}

// Does not mark the tiles: the view frame is drawn on the copy in image_, so moving it costs no
// repaint. A size of 0 or less draws no frame.
void MinimapRenderer::setViewFrame(const Integer3& centre, Point viewSize) {
    viewCentre_ = centre;
    viewSize_ = viewSize;
}

void MinimapRenderer::updateFrame() {
    const Integer3 corners[] = {toMapPosition(Point(0, 0)), toMapPosition(Point(size_.x, size_.y)),
                                toMapPosition(Point(0, size_.y)), toMapPosition(Point(size_.x, 0))};
    // Starts from a real corner, not from zeros, which would stretch the box to the map's origin.
    // All four corners are then needed, since after the projection any of them may hold the
    // smallest or largest x or z.
    frame_ = Box3(corners[0].x, centre_.y - 1, corners[0].z, corners[0].x, centre_.y + 5, corners[0].z);
    for (const Integer3& c : corners) {
        frame_.x0 = std::min(frame_.x0, c.x);
        frame_.x1 = std::max(frame_.x1, c.x);
        frame_.z0 = std::min(frame_.z0, c.z);
        frame_.z1 = std::max(frame_.z1, c.z);
    }
    dirty_ = true;
}

// Undoes toMinimapPoint by dividing by the scale. At scale 0.25, a point 25 pixels right of the
// middle lies 100 screen pixels right of the centre. The height cannot be recovered from a flat
// picture, so the centre's is returned.
Integer3 MinimapRenderer::toMapPosition(const Point& point) const {
    const Point middle = projection_.worldToScreenInt(Integer3(centre_.x, 0, centre_.z));
    const double dx = static_cast<double>(point.x - size_.x / 2) / scale_;
    const double dy = static_cast<double>(point.y - size_.y / 2) / scale_;
    const Point at(saturateToInt32(std::int64_t{middle.x} + saturateFloatToInt32(dx)),
                   saturateToInt32(std::int64_t{middle.y} + saturateFloatToInt32(dy)));
    // The nearest map unit, not the one truncation gives, so the point the
    // position shows lies within a pixel of the point asked about.
    const Vector3 found = projection_.screenToWorldFloat(at, 0.0f);
    // A world unit is four map units. 2.6 gives 10.4 and so 10, 2.7 gives 10.8 and so 11; floor
    // keeps the same rule below zero, where -0.3 gives -1.2 and so -1.
    return Integer3(saturateFloatToInt32(std::floor(static_cast<double>(found.x) * 4.0 + 0.5)), centre_.y,
                    saturateFloatToInt32(std::floor(static_cast<double>(found.z) * 4.0 + 0.5)));
}

// The centre is projected at height 0, so callers pass y as 0 too; otherwise height would shift
// the point. The differences are taken in 64 bits so distant points do not wrap.
Point MinimapRenderer::scaledOffset(const Integer3& position, float factor) const {
    const Point middle = projection_.worldToScreenInt(Integer3(centre_.x, 0, centre_.z));
    const Point at = projection_.worldToScreenInt(position);
    const double x = static_cast<double>(std::int64_t{at.x} - middle.x) * factor;
    const double y = static_cast<double>(std::int64_t{at.y} - middle.y) * factor;
    // Rounded half away from zero on both sides, so the point and its map
    // position map back within a pixel.
    return Point(saturateFloatToInt32(x + (x < 0 ? -0.5 : 0.5)), saturateFloatToInt32(y + (y < 0 ? -0.5 : 0.5)));
}

Point MinimapRenderer::toMinimapPoint(const Integer3& position) const {
    // The offset is from the picture's middle, so half the size is added. A position outside the
    // frame may give a point outside the picture, which drawing clips.
    const Point offset = scaledOffset(Integer3(position.x, 0, position.z), scale_);
    return Point(saturateToInt32(std::int64_t{offset.x} + size_.x / 2),
                 saturateToInt32(std::int64_t{offset.y} + size_.y / 2));
}

void MinimapRenderer::paintTiles(MapManager& map) {
    // Cleared even when there is no picture to paint yet; setSize marks the tiles again once it
    // has made them.
    dirty_ = false;
    if (!work_) return;
    const Rect whole(0, 0, work_->width(), work_->height());
    work_->rect(whole, kMinimapBlack, true, nullptr);
    {
        DrawContext context(work_.get(), whole);
        const Point offset(work_->width() / 2, work_->height() / 2);
        // The work picture has twice the size. At scale 0.25, a corner 100 screen pixels from the
        // centre lies 50 pixels from the work picture's middle and 25 after the reduction.
        const float factor = 2.0f * scale_;
        // Declared as a std::function because the search stores a reference to one; a bare lambda
        // would be converted to a temporary that is gone before the search runs.
        const std::function<Point(const Integer3&)> project = [&](const Integer3& p) {
            const Point at = scaledOffset(p, factor);
            return Point(saturateToInt32(std::int64_t{at.x} + offset.x),
                         saturateToInt32(std::int64_t{at.y} + offset.y));
        };
        ProfileScope scope(&minimapDrawSection());
        BuildMiniMapTiles search(map, context, project, showsFloors_);
        // The search box is half-open: one more unit keeps the tiles five above in the band.
        Box3 band = frame_.ordered();
        // With the centre at height 10, frame_ runs from 9 to 15 and the band from 9 up to but not
        // including 16.
        band.y1 = saturateToInt32(std::int64_t{band.y1} + 1);
        search.setBox(band);
        map.runSearch(search);
        search.paint();
    }
    // Without the filter (a program that registered none) the tiles are averaged in squares of two.
    if (!work_->resample(*tiles_, String("triangle"), 1.0f)) halveInto(*work_, *tiles_);
}

void MinimapRenderer::drawMarkers(Player* player) {
    if (theWorld == nullptr || !image_) return;
    World& world = *theWorld;
    std::vector<Entity*> sources;
    if (player != nullptr) world.collectTeamSightSources(player, sources);
    // Without a player, ownership and relations are judged as for player 0.
    const std::int32_t viewer = player != nullptr ? player->index : 0;
    // A watcher without a squad of its own has no eyes in the field: like the
    // view, the map shows it every character.
    const bool seesAll = player != nullptr && (!player->isHuman() || player->squad.empty());
    ProfileScope scope(&minimapDrawSection());

    // From map units to world units, four to one, to match the entities' world positions.
    const float x0 = static_cast<float>(frame_.x0) * 0.25f, x1 = static_cast<float>(frame_.x1) * 0.25f;
    const float y0 = static_cast<float>(frame_.y0) * 0.25f, y1 = static_cast<float>(frame_.y1) * 0.25f;
    const float z0 = static_cast<float>(frame_.z0) * 0.25f, z1 = static_cast<float>(frame_.z1) * 0.25f;
    const Vector3 middle((x0 + x1) / 2.0f, (y0 + y1) / 2.0f, (z0 + z1) / 2.0f);
    // The radius is half the longer side, so the search also reaches past the shorter one. A frame
    // of 40 by 24 world units gives 20, which is 8 beyond the nearer edges.
    NearbyEntityQuery query(EntityHandle(), middle, std::max((x1 - x0) / 2.0f, (z1 - z0) / 2.0f), 1, 4);

    const Rect whole(0, 0, size_.x, size_.y);
    DrawContext context(image_.get(), whole);
    for (EntityHandle handle : query.results) {
        Entity* entity = handle.resolve();
        if (entity == nullptr || entity == world.getNullEntity()) continue;
        ColorVector colour;
        if (entity->isActor()) {
            // The viewer's own actors need no sight test.
            if (entity->playerIndex == viewer) {
                colour = kMarkerWhite;
            } else {
                // A result of 1 shows the colour of the relation and 2 only grey. Anything else
                // hides the actor, unless it is hostile and holds a fight open.
                const std::int32_t seen = seesAll ? 1 : world.isVisibleInView(player, sources, handle, false);
                if (seen == 1) {
                    const std::int32_t relation = world.getRelation(viewer, entity->playerIndex);
                    colour = relation < 0 ? kMarkerRed : (relation > 0 ? kMarkerGreen : kMarkerGrey);
                } else if (world.holdsFightOpen(handle) &&
                           world.getRelation(viewer, entity->playerIndex) < 0) {
                    // Out of sight, it still holds the squad in turns: the
                    // player must be able to find it.
                    colour = kMarkerRed;
                } else if (seen == 2) {
                    colour = kMarkerGrey;
                } else {
                    continue;
                }
            }
        } else if (entity->isVehicle()) {
            // Vehicles are marked without a sight test. White is for one that is occupied and
            // friendly to the player's first member.
            colour = kMarkerGrey;
            if (!entity->isVehicleEmpty() && player != nullptr && entity->isFriendlyTo(player->getMemberHandle(0)))
                colour = kMarkerWhite;
        } else {
            continue;
        }
        const Vector3& at = entity->worldPosition();
        // Height counts too: an entity over the shown area but outside the level band gets the
        // outside marker.
        const bool inside = at.x >= x0 && at.x < x1 && at.y >= y0 && at.y < y1 && at.z >= z0 && at.z < z1;
        Image* marker = inside ? insideMarker_.get() : outsideMarker_.get();
        if (marker == nullptr) continue;
        // The marker goes to the middle of the entity's box, not to its position corner.
        const Integer3 boxMiddle((entity->position.x + entity->farCorner.x) / 2, 0,
                                 (entity->position.z + entity->farCorner.z) / 2);
        const Point point = toMinimapPoint(boxMiddle);
        // The marker picture is shared by many entities, so its colour must be set before every
        // drawing or it would keep that of the previous one.
        if (Palette* palette = marker->palette()) palette->setColorScale(colour);
        context.drawImage(marker,
                          Point(point.x - static_cast<std::int32_t>(marker->width()) / 2,
                                point.y - static_cast<std::int32_t>(marker->height()) / 2),
                          nullptr, nullptr);
    }
}

void MinimapRenderer::draw(MapManager& map, Player* player) {
    if (!image_) return;
    const MapProjection& mapProjection = map.projection();
    // Only scale and unit are taken over, without the map view's screen origin. A change of either
    // moves what the picture's corners cover, so the frame and tiles follow.
    if (mapProjection.scale() != projection_.scale() || mapProjection.unit() != projection_.unit()) {
        projection_.init(mapProjection.scale(), mapProjection.unit());
        updateFrame();
    }
    if (dirty_) paintTiles(map);
    // The fresh copy wipes the markers and view frame of the previous draw.
    tiles_->copyTo(*image_, Point(0, 0), nullptr, nullptr);
    drawMarkers(player);

    if (viewSize_.x > 0 && viewSize_.y > 0) {
        const Point middle = toMinimapPoint(viewCentre_);
        // The view shrinks by the same scale as the map: 800 by 600 at 0.25 makes a frame of 200
        // by 150.
        const std::int32_t w = saturateFloatToInt32(static_cast<double>(viewSize_.x) * scale_);
        const std::int32_t h = saturateFloatToInt32(static_cast<double>(viewSize_.y) * scale_);
        // In 64 bits, because the middle may already be saturated at the edge of the 32-bit range
        // and would wrap.
        const std::int64_t left = std::int64_t{middle.x} - w / 2, top = std::int64_t{middle.y} - h / 2;
        const Rect whole(0, 0, size_.x, size_.y);
        image_->rect(
            Rect(saturateToInt32(left), saturateToInt32(top), saturateToInt32(left + w), saturateToInt32(top + h)),
            kMinimapViewFrame, false, &whole);
    }
}
