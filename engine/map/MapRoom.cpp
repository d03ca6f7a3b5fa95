// "Building Groups": rooms from the level's floors. Every floor outline of a
// height is one rectangle union; touching or overlapping outlines of a height
// make one room (auto group), and rooms stacked over a room become its
// groups above, which roof popping hides with it.

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/image/Rect.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapRoomGeometry.h"
#include "engine/map/Tile.h"
#include "engine/math/Saturate.h"
#include "engine/status/Status.h"

namespace {

constexpr std::int32_t kHeights = 256;
constexpr std::int32_t kMinimumFloorArea = 4;

/// A floor outline (grown by 1) given to a room at a height.
struct RoomRect {
    Rect area;
    std::int32_t group = 0;
    std::int32_t height = 0;
};

/// Rectangle indexes bucketed by 32-unit squares, so that the per-tile
/// lookups over the whole level do not scan every rectangle.
class RectIndex {
public:
    void insert(std::int32_t index, const Rect& r) {
        forBuckets(r, [&](std::int64_t key) { buckets_[key].push_back(index); });
    }
    /// The indexes of rectangles in the buckets under r, ascending, each once.
    void candidates(const Rect& r, std::vector<std::int32_t>& out) const {
        out.clear();
        forBuckets(r, [&](std::int64_t key) {
            const auto found = buckets_.find(key);
            if (found != buckets_.end()) out.insert(out.end(), found->second.begin(), found->second.end());
        });
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

private:
    static constexpr int kShift = 5;

    template <typename Function>
    static void forBuckets(const Rect& r, Function&& function) {
        if (r.isEmpty()) return;
        const std::int64_t bx0 = std::int64_t{r.left} >> kShift;
        const std::int64_t bz0 = std::int64_t{r.top} >> kShift;
        const std::int64_t bx1 = (std::int64_t{r.right} - 1) >> kShift;
        const std::int64_t bz1 = (std::int64_t{r.bottom} - 1) >> kShift;
        for (std::int64_t bx = bx0; bx <= bx1; ++bx) {
            for (std::int64_t bz = bz0; bz <= bz1; ++bz) function((bx << 32) ^ (bz & 0xFFFFFFFF));
        }
    }

    std::unordered_map<std::int64_t, std::vector<std::int32_t>> buckets_;
};

Rect groundRect(const MapObjectCore& tile) {
    return Rect(tile.position.x, tile.position.z, tile.farCorner.x, tile.farCorner.z);
}

Rect grown(const Rect& r) {
    const auto grow = [](std::int32_t v, int by) { return saturateToInt32(std::int64_t{v} + by); };
    return Rect(grow(r.left, -1), grow(r.top, -1), grow(r.right, 1), grow(r.bottom, 1));
}

template <typename Function>
void forEachTileInstance(MapManager& map, Function&& function) {
    for (const auto& region : map.regions()) {
        if (!region) continue;
        for (MapObjectCore* tile : region->tiles()) {
            if (tile != nullptr) function(*tile);
        }
    }
}

void appendGroup(MapManager& map, const String& name) {
    MapGroup group;
    group.name = name;
    map.autoGroups().push_back(group);
    map.autoGroupMarks().push_back(1);
}

// Floor outlines of every height 0 to 255.
std::vector<RectUnion> floorOutlines(MapManager& map) {
    std::vector<RectUnion> outlines(kHeights);
    forEachTileInstance(map, [&](MapObjectCore& tile) {
        if ((tile.flags & TileFlag::kNeverPops) != 0) return;
        if (tile.position.y < 0 || tile.position.y >= kHeights) return;
        const Tile* t = map.getLoadedTile(tile.tileId);
        if (t == nullptr || std::int32_t{t->size.x} * t->size.z < kMinimumFloorArea) return;
        outlines[static_cast<std::size_t>(tile.position.y)].add(groundRect(tile));
    });
    return outlines;
}

// Rooms of one height: each room is grown from its first outline, taking
// the outlines that overlap its outlines breadth first, in list order.
void assignRooms(MapManager& map, const RectUnion& outline, std::int32_t height, std::int32_t& groupNumber,
                 std::vector<RoomRect>& all) {
    std::vector<Rect> open;
    open.reserve(outline.rects().size());
    for (const Rect& r : outline.rects()) open.push_back(grown(r));
    std::vector<bool> taken(open.size(), false);
    std::size_t remaining = open.size();
    std::size_t firstOpen = 0;

    std::vector<RoomRect> assigned;
    std::size_t frontier = 0;  // assigned rectangles before it overlap no open one any more
    while (remaining > 0) {
        std::size_t chosen = open.size();
        while (frontier < assigned.size() && chosen == open.size()) {
            for (std::size_t k = firstOpen; k < open.size(); ++k) {
                if (!taken[k] && overlapsStrictly(assigned[frontier].area, open[k])) {
                    chosen = k;
                    break;
                }
            }
            if (chosen == open.size()) ++frontier;
        }
        if (chosen == open.size()) {
            ++groupNumber;
            String name;
            name.format("g%d", groupNumber);
            appendGroup(map, name);
            while (taken[firstOpen]) ++firstOpen;
            chosen = firstOpen;
        }
        taken[chosen] = true;
        --remaining;
        while (firstOpen < open.size() && taken[firstOpen]) ++firstOpen;
        assigned.push_back(RoomRect{open[chosen], groupNumber, height});
    }
    all.insert(all.end(), assigned.begin(), assigned.end());
}

void assignTileGroups(MapManager& map, const std::vector<RoomRect>& all, const RectIndex& index) {
    std::vector<std::int32_t> found;
    forEachTileInstance(map, [&](MapObjectCore& tile) {
        const Rect ground = groundRect(tile);
        const std::int32_t y = tile.position.y;

        // The highest room at or below the tile whose outline it stands on.
        std::int32_t autoGroup = 0;
        index.candidates(ground, found);
        for (auto k = found.rbegin(); k != found.rend(); ++k) {
            const RoomRect& r = all[static_cast<std::size_t>(*k)];
            if (r.height <= y && overlapsStrictly(r.area, ground)) {
                autoGroup = r.group;
                break;
            }
        }

        // The first other room below the tile's centre.
        const Point centre(static_cast<std::int32_t>((std::int64_t{tile.position.x} + tile.farCorner.x) / 2),
                           static_cast<std::int32_t>((std::int64_t{tile.position.z} + tile.farCorner.z) / 2));
        std::int32_t underGroup = 0;
        index.candidates(Rect(centre.x, centre.y, centre.x + (centre.x < INT32_MAX ? 1 : 0),
                              centre.y + (centre.y < INT32_MAX ? 1 : 0)),
                         found);
        for (const std::int32_t k : found) {
            const RoomRect& r = all[static_cast<std::size_t>(k)];
            if (std::int64_t{r.height} + 1 < y && r.area.contains(centre) && r.group != autoGroup) {
                underGroup = r.group;
                break;
            }
        }
        tile.autoGroup = static_cast<std::uint16_t>(autoGroup);
        tile.underGroup = static_cast<std::uint16_t>(underGroup);
    });
}

// Each room lists the rooms over it, nearest first, skipping a room hidden
// behind one already listed for the same outline.
void assignGroupsAbove(MapManager& map, const std::vector<RoomRect>& all, const RectIndex& index) {
    std::vector<std::int32_t> found;
    std::vector<MapGroup>& groups = map.autoGroups();
    for (std::size_t q = all.size(); q-- > 0;) {
        const RoomRect& low = all[q];
        RectUnion covered;
        index.candidates(low.area, found);
        for (const std::int32_t k : found) {
            if (static_cast<std::size_t>(k) < q) continue;
            const RoomRect& high = all[static_cast<std::size_t>(k)];
            if (high.height <= low.height || !overlapsStrictly(high.area, low.area)) continue;
            if (covered.meets(high.area)) continue;
            covered.add(high.area);
            groups[static_cast<std::size_t>(low.group)].groupsAbove.push_back(high.group);
        }
    }
}

}  // namespace

void MapManager::buildGroups(Status& status) {
    autoGroups_.clear();
    autoGroupMarks_.clear();
    appendGroup(*this, String("Defualt Group"));
    status.setText(String("Building Groups"));
    status.setProgress(0, 0);

    const std::vector<RectUnion> outlines = floorOutlines(*this);
    std::vector<RoomRect> all;
    std::int32_t groupNumber = 0;
    for (std::int32_t h = 0; h < kHeights; ++h) {
        assignRooms(*this, outlines[static_cast<std::size_t>(h)], h, groupNumber, all);
    }

    RectIndex index;
    for (std::size_t i = 0; i < all.size(); ++i) index.insert(static_cast<std::int32_t>(i), all[i].area);
    assignTileGroups(*this, all, index);
    assignGroupsAbove(*this, all, index);
}
