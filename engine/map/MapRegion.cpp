#include "engine/map/MapRegion.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "engine/image/Drawing.h"
#include "engine/map/MapEntity.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/MapProjection.h"
#include "engine/map/MapSearch.h"
#include "engine/map/MapViewOptions.h"
#include "engine/map/Tile.h"
#include "engine/map/TileFlags.h"
#include "engine/profile/Profile.h"

namespace {

std::uint64_t tileLinks = 0;
/// Every change of any region's cells or entity list: see mapContentsEpoch.
std::uint64_t contentChanges = 0;
/// Counts every link of an object into a region's cells: a cell lists its
/// objects in the order of these.
std::uint64_t linkOrders = 0;

/// Searches a region answers from its cells after a tile change before it
/// builds the box index again.
constexpr std::int32_t kIndexAfterSearches = 4;

/// Cells moved out of order before a search puts the packed array back in order.
constexpr std::size_t kRepackAfterMoves = 16;
/// Slots under a box beyond the region's entity count from which the box
/// index walk is the cheaper one.
constexpr std::size_t kIndexWalkSlots = 32;
/// Cells under a box up to which its objects are chosen and tested in one pass.
constexpr std::int64_t kSmallWalkCells = 9;
/// Slots a repack leaves free in every cell beyond half its count again.
constexpr std::size_t kSpareSlots = 2;

/// A candidate list for a walk: one kept per thread, or the walk's own when
/// a test runs a search of its own while another walk is under way.
class CandidateList {
public:
    CandidateList() : list_(depth == 0 ? shared : own_) {
        ++depth;
        list_.clear();
    }
    ~CandidateList() { --depth; }
    CandidateList(const CandidateList&) = delete;
    CandidateList& operator=(const CandidateList&) = delete;
    MapWalkCandidates& get() { return list_; }

private:
    static thread_local MapWalkCandidates shared;
    static thread_local std::int32_t depth;
    MapWalkCandidates own_;
    MapWalkCandidates& list_;
};

thread_local MapWalkCandidates CandidateList::shared;
thread_local std::int32_t CandidateList::depth = 0;

bool rectMeetsView(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, const Rect& view) {
    return right > view.left && left < view.right && bottom > view.top && top < view.bottom;
}

}  // namespace

MapRegion::MapRegion(MapManager* manager, std::int32_t originX, std::int32_t originY, std::int32_t originZ)
    : manager_(manager), originX_(originX), originY_(originY), originZ_(originZ) {
    ++contentChanges;
}

MapRegion::~MapRegion() { clear(); }

void MapRegion::clear() {
    ++contentChanges;
    for (MapObjectCore*& tile : tiles_) {
        if (tile == nullptr) continue;
        // A tile may reach into the neighbours' cells: they must not keep it.
        if (manager_ != nullptr) {
            manager_->unlinkTile(tile);
            manager_->forgetDrawnObject(tile);
        }
        delete tile;
        tile = nullptr;
    }
    tiles_.clear();
    // The cells keep listing the entities: the box searches must walk them.
    if (!entities_.empty()) looseLinks_ = true;
    entities_.clear();
    entityCells_.clear();
    entityLinks_.clear();
    selectedCount_ = 0;
}

namespace {

/// Whether a packed box goes to the walk at this cell: it may meet the query,
/// and this is the first cell of the range it lies in (each object once).
[[gnu::always_inline]] inline bool handedOverAt(const CellBox& box, __m128i q, const CellRange& range, std::int32_t cx,
                                                std::int32_t cz) {
    return cellbox::mayOverlap(box, q) && std::max(cellbox::firstCellX(box), range.x0) == cx &&
           std::max(cellbox::firstCellZ(box), range.z0) == cz;
}

/// MapRegion::cellRange, inlined into the searches and relinks that ask for it every time.
[[gnu::always_inline]] inline CellRange cellRangeOf(std::int32_t originX, std::int32_t originZ, std::int32_t x0,
                                                    std::int32_t z0, std::int32_t x1, std::int32_t z1) {
    constexpr std::int32_t kCellSize = MapRegion::kCellSize;
    constexpr std::int32_t kCells = MapRegion::kCells;
    // Wide arithmetic: positions from files may hold any 32-bit value.
    std::int64_t cx0 = (std::int64_t{x0} - originX) / kCellSize;
    std::int64_t cx1 = (std::int64_t{x1} - originX + kCellSize - 1) / kCellSize;
    std::int64_t cz0 = (std::int64_t{z0} - originZ) / kCellSize;
    std::int64_t cz1 = (std::int64_t{z1} - originZ + kCellSize - 1) / kCellSize;
    if (cx0 >= kCells || cx1 < 0 || cz0 >= kCells || cz1 < 0) return CellRange();
    cx0 = std::max<std::int64_t>(cx0, 0);
    cz0 = std::max<std::int64_t>(cz0, 0);
    cx1 = std::min<std::int64_t>(cx1, kCells);
    cz1 = std::min<std::int64_t>(cz1, kCells);
    return CellRange{static_cast<std::int32_t>(cx0), static_cast<std::int32_t>(cz0), static_cast<std::int32_t>(cx1),
                     static_cast<std::int32_t>(cz1)};
}

}  // namespace

CellRange MapRegion::cellRange(std::int32_t x0, std::int32_t z0, std::int32_t x1, std::int32_t z1) const {
    return cellRangeOf(originX_, originZ_, x0, z0, x1, z1);
}

std::uint64_t tileLinkEpoch() { return tileLinks; }

std::uint64_t mapContentsEpoch() { return contentChanges; }

void MapRegion::noteLinkChange(const MapObjectCore* object) {
    ++contentChanges;
    if (object->isTileInstance()) {
        ++tileLinks;
        markBoxIndexStale();
    } else if (!linkingEntity_) {
        looseLinks_ = true;
    }
}

void MapRegion::linkCells(MapObjectCore* object, std::int32_t x0, std::int32_t z0, std::int32_t x1, std::int32_t z1) {
    noteLinkChange(object);
    const CellRange r = cellRange(x0, z0, x1, z1);
    const std::uint64_t link = linkorder::make(++linkOrders, r.x1, r.z1);
    for (std::int32_t cx = r.x0; cx < r.x1; ++cx) {
        for (std::int32_t cz = r.z0; cz < r.z1; ++cz)
            packLink(static_cast<std::size_t>(cx * kCells + cz), object, r, link);
    }
}

void MapRegion::unlinkCells(MapObjectCore* object, std::int32_t x0, std::int32_t z0, std::int32_t x1, std::int32_t z1) {
    noteLinkChange(object);
    const CellRange r = cellRange(x0, z0, x1, z1);
    for (std::int32_t cx = r.x0; cx < r.x1; ++cx) {
        for (std::int32_t cz = r.z0; cz < r.z1; ++cz) {
            const std::size_t index = static_cast<std::size_t>(cx * kCells + cz);
            const std::size_t position = slotOf(index, object);
            if (position != spans_[index].count) packUnlink(index, position);
        }
    }
}

std::int32_t MapRegion::addTile(MapObjectCore* tile) {
    if (tile == nullptr) return 0;
    tiles_.push_back(tile);
    if ((tile->state & MapObjectCore::kStateSelected) != 0) ++selectedCount_;
    if (manager_ == nullptr) return 0;
    manager_->linkTile(tile);

    CheckIntersect check;
    check.setBox(Box3(tile->position.x, tile->position.y, tile->position.z, tile->farCorner.x, tile->farCorner.y,
                      tile->farCorner.z));
    check.includeTrellis = 1;
    check.includeEthereal = 1;
    check.subject = tile;
    // The tile carries the stamp first so that it never meets itself.
    tile->searchStamp = check.stamp;
    tile->state &= static_cast<std::uint8_t>(~MapObjectCore::kStateIntersecting);
    manager_->runSearch(check);
    return check.count;
}

void MapRegion::addObject(MapEntity* entity, const Box3& footprint) {
    // Linked twice, the entity's cells would list it more often than the entity list.
    if (std::find(entities_.begin(), entities_.end(), entity) != entities_.end()) looseLinks_ = true;
    linkingEntity_ = true;
    linkCells(entity, footprint.x0, footprint.z0, footprint.x1, footprint.z1);
    linkingEntity_ = false;
    entities_.push_back(entity);
    entityCells_.push_back(cellRange(footprint.x0, footprint.z0, footprint.x1, footprint.z1));
    entityLinks_.push_back(linkOrders);
}

void MapRegion::removeObject(MapEntity* entity, const Box3& footprint) {
    linkingEntity_ = true;
    unlinkCells(entity, footprint.x0, footprint.z0, footprint.x1, footprint.z1);
    linkingEntity_ = false;
    dropEntityEntries(entity, 0);
}

void MapRegion::dropEntityEntries(const MapEntity* entity, std::size_t from) {
    std::size_t kept = from;
    for (std::size_t i = from; i < entities_.size(); ++i) {
        if (entities_[i] == entity) continue;
        entities_[kept] = entities_[i];
        entityCells_[kept] = entityCells_[i];
        entityLinks_[kept] = entityLinks_[i];
        ++kept;
    }
    entities_.resize(kept);
    entityCells_.resize(kept);
    entityLinks_.resize(kept);
}

void MapRegion::relinkObject(MapEntity* entity, const Box3& from, const Box3& to) {
    ++contentChanges;
    const CellRange old = cellRangeOf(originX_, originZ_, from.x0, from.z0, from.x1, from.z1);
    const CellRange r = cellRangeOf(originX_, originZ_, to.x0, to.z0, to.x1, to.z1);
    if (renewLastLink(entity, old, r)) return;
    const auto inside = [](const CellRange& range, std::int32_t cx, std::int32_t cz) {
        return cx >= range.x0 && cx < range.x1 && cz >= range.z0 && cz < range.z1;
    };
    for (std::int32_t cx = old.x0; cx < old.x1; ++cx) {
        for (std::int32_t cz = old.z0; cz < old.z1; ++cz) {
            if (inside(r, cx, cz)) continue;
            const std::size_t index = static_cast<std::size_t>(cx * kCells + cz);
            const std::size_t position = slotOf(index, entity);
            if (position != spans_[index].count) packUnlink(index, position);
        }
    }
    const std::uint64_t link = linkorder::make(++linkOrders, r.x1, r.z1);
    for (std::int32_t cx = r.x0; cx < r.x1; ++cx) {
        for (std::int32_t cz = r.z0; cz < r.z1; ++cz) {
            const std::size_t index = static_cast<std::size_t>(cx * kCells + cz);
            if (inside(old, cx, cz)) {
                const std::size_t position = slotOf(index, entity);
                if (position != spans_[index].count) {
                    packRelink(index, position, entity, r, link);
                    continue;
                }
            }
            packLink(index, entity, r, link);
        }
    }
    // Every occurrence leaves the entity list and one comes back at its end.
    const auto first = std::find(entities_.begin(), entities_.end(), entity);
    const std::size_t at = static_cast<std::size_t>(first - entities_.begin());
    if (first != entities_.end() && std::find(first + 1, entities_.end(), entity) == entities_.end()) {
        // Listed once, as it mostly is: the entries after it move up one.
        const auto from = static_cast<std::ptrdiff_t>(at);
        std::copy(first + 1, entities_.end(), first);
        std::copy(entityCells_.begin() + from + 1, entityCells_.end(), entityCells_.begin() + from);
        std::copy(entityLinks_.begin() + from + 1, entityLinks_.end(), entityLinks_.begin() + from);
        entities_.back() = entity;
        entityCells_.back() = r;
        entityLinks_.back() = linkOrders;
        return;
    }
    dropEntityEntries(entity, at);
    entities_.push_back(entity);
    entityCells_.push_back(r);
    entityLinks_.push_back(linkOrders);
}

bool MapRegion::renewLastLink(MapEntity* entity, const CellRange& old, const CellRange& r) {
    // A step mostly stays in the cells of the last one, and the entity was
    // the last linked everywhere: the plain relink would move nothing. Without
    // loose links the entity list holds it once.
    if (looseLinks_ || entities_.empty() || entities_.back() != entity) return false;
    if (old.x0 != r.x0 || old.z0 != r.z0 || old.x1 != r.x1 || old.z1 != r.z1) return false;
    for (std::int32_t cx = r.x0; cx < r.x1; ++cx) {
        for (std::int32_t cz = r.z0; cz < r.z1; ++cz) {
            const std::size_t index = static_cast<std::size_t>(cx * kCells + cz);
            // Its first slot the cell's last: listed once, at the end.
            const std::uint32_t count = spans_[index].count;
            if (count == 0 || slotOf(index, entity) != count - 1) return false;
        }
    }
    // Renewed as the plain relink renews it: a new order in every cell, its box and place unchanged.
    const std::uint64_t link = linkorder::make(++linkOrders, r.x1, r.z1);
    for (std::int32_t cx = r.x0; cx < r.x1; ++cx) {
        for (std::int32_t cz = r.z0; cz < r.z1; ++cz) {
            const CellSpan& span = spans_[static_cast<std::size_t>(cx * kCells + cz)];
            packedLinks_[std::size_t{span.start} + span.count - 1] = link;
        }
    }
    entityLinks_.back() = linkOrders;
    return true;
}

void MapRegion::refreshCellFlags(const MapObjectCore* object, std::int32_t x0, std::int32_t z0, std::int32_t x1,
                                 std::int32_t z1) {
    if (!object->isTileInstance()) return;
    ++contentChanges;
    const CellRange r = cellRange(x0, z0, x1, z1);
    for (std::int32_t cx = r.x0; cx < r.x1; ++cx) {
        for (std::int32_t cz = r.z0; cz < r.z1; ++cz) {
            const CellSpan& span = spans_[static_cast<std::size_t>(cx * kCells + cz)];
            for (std::size_t slot = span.start; slot < std::size_t{span.start} + span.count; ++slot) {
                if (packedObjects_[slot] != object) continue;
                cellbox::setFlags(packedBoxes_[slot], object->flags);
                markBoxIndexStale();
            }
        }
    }
}

std::size_t MapRegion::slotOf(std::size_t cellIndex, const MapObjectCore* object) const {
    const CellSpan& span = spans_[cellIndex];
    MapObjectCore* const* const slots = packedObjects_.data() + span.start;
    std::size_t i = 0;
    while (i < span.count && slots[i] != object) ++i;
    return i;
}

void MapRegion::packLink(std::size_t cellIndex, MapObjectCore* object, const CellRange& linked, std::uint64_t link) {
    CellSpan& span = spans_[cellIndex];
    std::uint32_t& capacity = capacities_[cellIndex];
    if (span.count == capacity) {
        // Full: the cell moves to the end with room to double.
        const std::size_t start = packedBoxes_.size();
        const std::size_t grown = std::max<std::size_t>(4, std::size_t{span.count} * 2);
        packedBoxes_.resize(start + grown);
        packedObjects_.resize(start + grown);
        packedLinks_.resize(start + grown);
        std::copy_n(packedBoxes_.begin() + span.start, span.count,
                    packedBoxes_.begin() + static_cast<std::ptrdiff_t>(start));
        std::copy_n(packedObjects_.begin() + span.start, span.count,
                    packedObjects_.begin() + static_cast<std::ptrdiff_t>(start));
        std::copy_n(packedLinks_.begin() + span.start, span.count,
                    packedLinks_.begin() + static_cast<std::ptrdiff_t>(start));
        span.start = static_cast<std::uint32_t>(start);
        capacity = static_cast<std::uint32_t>(grown);
        ++packedMoves_;
    }
    const std::size_t slot = std::size_t{span.start} + span.count;
    packedBoxes_[slot] = cellbox::of(*object, originX_, originY_, originZ_, linked.x0, linked.z0);
    packedObjects_[slot] = object;
    packedLinks_[slot] = link;
    ++span.count;
    ++packedLive_;
    if (packedBoxes_.size() > 4 * packedLive_ + 4096) repack();
}

void MapRegion::packUnlink(std::size_t cellIndex, std::size_t position) {
    CellSpan& span = spans_[cellIndex];
    const std::ptrdiff_t first = static_cast<std::ptrdiff_t>(std::size_t{span.start} + position);
    const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(std::size_t{span.start} + span.count);
    std::copy(packedBoxes_.begin() + first + 1, packedBoxes_.begin() + last, packedBoxes_.begin() + first);
    std::copy(packedObjects_.begin() + first + 1, packedObjects_.begin() + last, packedObjects_.begin() + first);
    std::copy(packedLinks_.begin() + first + 1, packedLinks_.begin() + last, packedLinks_.begin() + first);
    --span.count;
    --packedLive_;
}

void MapRegion::packRelink(std::size_t cellIndex, std::size_t position, MapObjectCore* object, const CellRange& linked,
                           std::uint64_t link) {
    const CellSpan& span = spans_[cellIndex];
    const std::ptrdiff_t first = static_cast<std::ptrdiff_t>(std::size_t{span.start} + position);
    const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(std::size_t{span.start} + span.count);
    std::copy(packedBoxes_.begin() + first + 1, packedBoxes_.begin() + last, packedBoxes_.begin() + first);
    std::copy(packedObjects_.begin() + first + 1, packedObjects_.begin() + last, packedObjects_.begin() + first);
    std::copy(packedLinks_.begin() + first + 1, packedLinks_.begin() + last, packedLinks_.begin() + first);
    const std::size_t slot = static_cast<std::size_t>(last - 1);
    packedBoxes_[slot] = cellbox::of(*object, originX_, originY_, originZ_, linked.x0, linked.z0);
    packedObjects_[slot] = object;
    packedLinks_[slot] = link;
}

void MapRegion::repack() {
    // Moving entities repack often, mostly in regions of few slots: the
    // arrays of the last rebuild are reused, sized once, and each cell's
    // slots copied by hand (most cells hold a handful or none).
    std::size_t total = 0;
    for (std::size_t i = 0; i < spans_.size(); ++i) {
        // Room for a few arrivals even in an empty cell: moving entities
        // enter cells all the time, and a full cell moves to the end.
        const std::uint32_t count = spans_[i].count;
        const std::size_t capacity = std::size_t{count} + count / 2 + kSpareSlots;
        capacities_[i] = static_cast<std::uint32_t>(capacity);
        total += capacity;
    }
    // Room beyond the cells' own for cells that fill and move to the end.
    const std::size_t room = total + packedLive_ / 2;
    spareBoxes_.reserve(room);
    spareObjects_.reserve(room);
    spareLinks_.reserve(room);
    spareBoxes_.resize(total);
    spareObjects_.resize(total);
    spareLinks_.resize(total);
    CellBox* const boxes = spareBoxes_.data();
    MapObjectCore** const objects = spareObjects_.data();
    std::uint64_t* const links = spareLinks_.data();
    const CellBox* const fromBoxes = packedBoxes_.data();
    MapObjectCore* const* const fromObjects = packedObjects_.data();
    const std::uint64_t* const fromLinks = packedLinks_.data();
    std::size_t start = 0;
    for (std::size_t i = 0; i < spans_.size(); ++i) {
        CellSpan& span = spans_[i];
        const std::size_t from = span.start;
        for (std::size_t k = 0; k < span.count; ++k) {
            boxes[start + k] = fromBoxes[from + k];
            objects[start + k] = fromObjects[from + k];
            links[start + k] = fromLinks[from + k];
        }
        span.start = static_cast<std::uint32_t>(start);
        start += capacities_[i];
    }
    packedBoxes_.swap(spareBoxes_);
    packedObjects_.swap(spareObjects_);
    packedLinks_.swap(spareLinks_);
    packedMoves_ = 0;
}

bool MapRegion::packedSlotsAreSound() const {
    if (packedObjects_.size() != packedBoxes_.size() || packedLinks_.size() != packedBoxes_.size()) return false;
    std::vector<std::uint8_t> owned(packedBoxes_.size(), 0);
    // One link is one object under one cell range, in every cell it made.
    struct Made {
        std::uint64_t link;
        std::uint16_t place;
        const MapObjectCore* object;
    };
    std::vector<Made> made;
    std::size_t live = 0;
    for (std::size_t index = 0; index < spans_.size(); ++index) {
        const CellSpan& span = spans_[index];
        if (span.count > capacities_[index]) return false;
        if (std::size_t{span.start} + capacities_[index] > packedBoxes_.size()) return false;
        for (std::size_t slot = span.start; slot < std::size_t{span.start} + capacities_[index]; ++slot) {
            if (owned[slot] != 0) return false;
            owned[slot] = 1;
        }
        const std::int32_t cx = static_cast<std::int32_t>(index) / kCells;
        const std::int32_t cz = static_cast<std::int32_t>(index) % kCells;
        std::uint64_t lastOrder = 0;
        for (std::size_t i = 0; i < span.count; ++i) {
            const std::size_t slot = span.start + i;
            const MapObjectCore* object = packedObjects_[slot];
            if (object == nullptr) return false;
            const std::uint64_t link = packedLinks_[slot];
            if (i > 0 && linkorder::order(link) <= lastOrder) return false;
            lastOrder = linkorder::order(link);
            const CellBox& box = packedBoxes_[slot];
            made.push_back(Made{link, cellbox::place(box), object});
            if (cx < cellbox::firstCellX(box) || cx >= linkorder::lastCellX(link) || cz < cellbox::firstCellZ(box) ||
                cz >= linkorder::lastCellZ(link)) {
                return false;
            }
            const CellBox want =
                cellbox::of(*object, originX_, originY_, originZ_, cellbox::firstCellX(box), cellbox::firstCellZ(box));
            if (!std::equal(std::begin(box.lane), std::end(box.lane), std::begin(want.lane))) return false;
        }
        live += span.count;
    }
    std::sort(made.begin(), made.end(), [](const Made& a, const Made& b) { return a.link < b.link; });
    for (std::size_t i = 1; i < made.size(); ++i) {
        const Made& a = made[i - 1];
        const Made& b = made[i];
        if (a.link == b.link && (a.object != b.object || a.place != b.place)) return false;
    }
    // Links made or broken by hand may leave an entity out of its cells.
    // Otherwise the list is in linking order, each entity under its link in each of its cells.
    for (std::size_t e = 0; e < entities_.size() && !looseLinks_; ++e) {
        if (e > 0 && entityLinks_[e] <= entityLinks_[e - 1]) return false;
        const CellRange& linked = entityCells_[e];
        for (std::int32_t cx = linked.x0; cx < linked.x1; ++cx) {
            for (std::int32_t cz = linked.z0; cz < linked.z1; ++cz) {
                const std::size_t index = static_cast<std::size_t>(cx * kCells + cz);
                const std::size_t position = slotOf(index, entities_[e]);
                if (position == spans_[index].count) return false;
                if (linkorder::order(packedLinks_[spans_[index].start + position]) != entityLinks_[e]) return false;
            }
        }
    }
    return live == packedLive_;
}

bool MapRegion::visitCell(MapSearch& search, std::int32_t cx, std::int32_t cz, const CellQuery* query) {
    const std::size_t index = static_cast<std::size_t>(cx * kCells + cz);
    if (query == nullptr) {
        // The span is read again after each test, which may relink objects.
        for (std::size_t i = 0; i < spans_[index].count; ++i) search.test(packedObjects_[spans_[index].start + i]);
        return search.done != 0;
    }
    // The objects the packed boxes rule out are ones the test would miss. The
    // span is read again after each test, which may relink objects.
    const __m128i q = cellbox::load(*query);
    for (std::size_t i = 0; i < spans_[index].count; ++i) {
        const std::size_t slot = spans_[index].start + i;
        if (cellbox::mayOverlap(packedBoxes_[slot], q)) search.test(packedObjects_[slot]);
    }
    return search.done != 0;
}

void MapRegion::walkCells(MapSearch& search, const CellRange& range, const CellQuery* query) {
    if (query != nullptr) {
        walkPacked(search, range, *query);
        return;
    }
    // visitCell's plain loop, kept here: the path search runs it for every node.
    if (std::int64_t{range.x1 - range.x0} * (range.z1 - range.z0) <= kSmallWalkCells) {
        // The slots of a few cells asked for before the first test, so that
        // their misses overlap instead of following one test after another.
        MapObjectCore* const* const objects = packedObjects_.data();
        for (std::int32_t cx = range.x0; cx < range.x1; ++cx) {
            for (std::int32_t cz = range.z0; cz < range.z1; ++cz) {
                __builtin_prefetch(objects + spans_[static_cast<std::size_t>(cx * kCells + cz)].start);
            }
        }
    }
    for (std::int32_t cx = range.x0; cx < range.x1; ++cx) {
        for (std::int32_t cz = range.z0; cz < range.z1; ++cz) {
            // The span is read again after each test, which may relink objects.
            const CellSpan& span = spans_[static_cast<std::size_t>(cx * kCells + cz)];
            for (std::size_t i = 0; i < span.count; ++i) search.test(packedObjects_[span.start + i]);
            if (search.done != 0) return;
        }
    }
}

MapRegion::PackedRules MapRegion::packedRules(MapSearch& search) {
    PackedRules packed;
    MapBoxIndex::Rules& rules = packed.rules;
    if (search.includeEthereal == 0) {
        rules.rejected |= TileFlag::kEthereal;
        rules.tested |= TileFlag::kWindow;
    }
    if (search.includeTrellis == 0) rules.rejected |= TileFlag::kTrellis;
    // The packed box is the test volume only in box mode.
    if (search.boxMode != 0) packed.hits = search.collectedTileHits();
    rules.decides = packed.hits != nullptr;
    return packed;
}

void MapRegion::runCandidates(MapSearch& search, std::vector<MapObjectCore*>* hits,
                              const MapWalkCandidates& candidates) {
    // One allocation for the list instead of one per doubling; a search over
    // several regions grows it by half again at least, not once per region.
    if (hits != nullptr && hits->capacity() < hits->size() + candidates.size())
        hits->reserve(std::max(hits->size() + candidates.size(), hits->capacity() * 3 / 2));
    const std::int32_t stamp = search.stamp;
    const auto visit = [&](const MapWalkCandidate& c) {
        if (!c.decided) {
            search.test(c.object);
        } else if (c.object->searchStamp != stamp) {
            c.object->searchStamp = stamp;
            hits->push_back(c.object);
        }
    };
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const MapWalkCandidate& c = candidates[i];
        if (c.decided) {
            // Collecting never sets the stop flag.
            visit(c);
            continue;
        }
        search.test(c.object);
        if (search.done == 0) continue;
        // The walk ends after the cell in which the stop flag was set.
        const std::uint64_t cell = c.key >> 48;
        for (++i; i < candidates.size() && candidates[i].key >> 48 == cell; ++i) visit(candidates[i]);
        return;
    }
}

void MapRegion::walkSmall(MapSearch& search, const CellRange& range, const CellQuery& query) {
    // walkPacked's choice of objects in one pass: over a few cells the
    // objects are few and near, and gathering them first costs more than
    // their misses. The kinds that walk this way never relink in their test.
    // The spans of the cells first, then every cell's boxes asked for (the
    // first and last line, which mostly cover them) and the line of its
    // first objects, so that the misses of the rows overlap instead of
    // following one another.
    CellSpan spans[kSmallWalkCells];
    std::size_t cells = 0;
    for (std::int32_t cx = range.x0; cx < range.x1; ++cx) {
        for (std::int32_t cz = range.z0; cz < range.z1; ++cz) {
            spans[cells++] = spans_[static_cast<std::size_t>(cx * kCells + cz)];
        }
    }
    const CellBox* const boxesOf = packedBoxes_.data();
    MapObjectCore* const* const objectsOf = packedObjects_.data();
    for (std::size_t k = 0; k < cells; ++k) {
        __builtin_prefetch(boxesOf + spans[k].start);
        // The index first: an empty region's arrays have no storage to step past.
        __builtin_prefetch(boxesOf + (std::size_t{spans[k].start} + std::max<std::uint32_t>(spans[k].count, 1) - 1));
        __builtin_prefetch(objectsOf + spans[k].start);
    }
    const PackedRules packed = packedRules(search);
    const MapBoxIndex::Rules& rules = packed.rules;
    const std::int32_t stamp = search.stamp;
    const __m128i q = cellbox::load(query);
    std::size_t k = 0;
    for (std::int32_t cx = range.x0; cx < range.x1; ++cx) {
        for (std::int32_t cz = range.z0; cz < range.z1; ++cz) {
            const CellSpan span = spans[k++];
            const CellBox* boxes = packedBoxes_.data() + span.start;
            MapObjectCore* const* objects = packedObjects_.data() + span.start;
            for (std::size_t i = 0; i < span.count; ++i) {
                const CellBox& box = boxes[i];
                if (!handedOverAt(box, q, range, cx, cz)) continue;
                const std::uint16_t place = cellbox::place(box);
                MapObjectCore* object = objects[i];
                if ((place & cellbox::kTileInstance) != 0) {
                    const std::uint16_t flags = cellbox::flags(box);
                    if ((flags & rules.rejected) != 0) continue;
                    if (rules.decides && (place & cellbox::kExactBox) != 0 && (flags & rules.tested) == 0) {
                        if (object->searchStamp != stamp) {
                            object->searchStamp = stamp;
                            packed.hits->push_back(object);
                        }
                        continue;
                    }
                }
                search.test(object);
            }
            // The walk ends after the cell in which the stop flag was set.
            if (search.done != 0) return;
        }
    }
}

void MapRegion::walkPacked(MapSearch& search, const CellRange& range, const CellQuery& query) {
    // First every cell's packed boxes, collecting the objects they do not
    // rule out and asking for each object's memory; then the tests, in the
    // same order, so the objects' misses overlap instead of following one
    // another. The kinds that walk this way never relink in their test and
    // do nothing with an object a second time, so each object is handed
    // over once, at the first cell of the range it lies in. A tile instance
    // whose packed copy decides its hit is only stamped and collected.
    CandidateList list;
    MapWalkCandidates& candidates = list.get();
    const PackedRules packed = packedRules(search);
    const MapBoxIndex::Rules& rules = packed.rules;
    const __m128i q = cellbox::load(query);
    for (std::int32_t cx = range.x0; cx < range.x1; ++cx) {
        for (std::int32_t cz = range.z0; cz < range.z1; ++cz) {
            const std::int32_t index = cx * kCells + cz;
            const CellSpan& span = spans_[static_cast<std::size_t>(index)];
            const CellBox* boxes = packedBoxes_.data() + span.start;
            for (std::size_t i = 0; i < span.count; ++i) {
                const CellBox& box = boxes[i];
                if (!handedOverAt(box, q, range, cx, cz)) continue;
                const std::uint16_t place = cellbox::place(box);
                bool decided = false;
                if ((place & cellbox::kTileInstance) != 0) {
                    const std::uint16_t flags = cellbox::flags(box);
                    if ((flags & rules.rejected) != 0) continue;
                    decided = rules.decides && (place & cellbox::kExactBox) != 0 && (flags & rules.tested) == 0;
                }
                MapObjectCore* object = packedObjects_[span.start + i];
                if (!decided) __builtin_prefetch(object);
                __builtin_prefetch(&object->searchStamp, 1);
                candidates.push_back(MapWalkCandidate{static_cast<std::uint64_t>(index) << 48, object, decided});
            }
        }
    }
    runCandidates(search, packed.hits, candidates);
}

void MapRegion::walkIndexed(MapSearch& search, const CellRange& range, const CellQuery& query) {
    // The tile instances from the index and the entities from their list,
    // put into the order of a walk of the cells: by the first cell of the
    // range each lies in, then by when each was linked.
    if (range.isEmpty()) return;
    // The entities' cells are read after the index: asked for first.
    __builtin_prefetch(entityCells_.data());
    CandidateList list;
    MapWalkCandidates& candidates = list.get();
    const PackedRules packed = packedRules(search);
    boxIndex_.collect(range.x0, range.z0, range.x1, range.z1, cellbox::load(query), packed.rules, candidates);
    for (std::size_t i = 0; i < entities_.size(); ++i) {
        const CellRange& linked = entityCells_[i];
        const std::int32_t cx = std::max(range.x0, linked.x0);
        const std::int32_t cz = std::max(range.z0, linked.z0);
        if (cx >= std::min(range.x1, linked.x1) || cz >= std::min(range.z1, linked.z1)) continue;
        MapObjectCore* core = entities_[i];
        __builtin_prefetch(core);
        const std::uint64_t cell = static_cast<std::uint64_t>(cx * kCells + cz);
        candidates.push_back(MapWalkCandidate{cell << 48 | linkorder::order(entityLinks_[i]), core, false});
    }
    // Short and nearly in order: insertion.
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        const MapWalkCandidate c = candidates[i];
        std::size_t j = i;
        for (; j > 0 && candidates[j - 1].key > c.key; --j) candidates[j] = candidates[j - 1];
        candidates[j] = c;
    }
    runCandidates(search, packed.hits, candidates);
}

void MapRegion::markBoxIndexStale() {
    boxIndexStale_ = true;
    staleSearches_ = 0;
}

bool MapRegion::boxIndexReady() {
    if (!boxIndexStale_) return true;
    // While tiles are being placed, every placement searches: the cells answer.
    if (++staleSearches_ < kIndexAfterSearches) return false;
    buildBoxIndex();
    return true;
}

void MapRegion::buildBoxIndex() {
    std::vector<MapBoxIndex::Entry> entries;
    entries.reserve(tiles_.size() * 2);
    for (std::int32_t index = 0; index < kCells * kCells; ++index) {
        const CellSpan& span = spans_[static_cast<std::size_t>(index)];
        for (std::size_t slot = span.start; slot < std::size_t{span.start} + span.count; ++slot) {
            CellBox box = packedBoxes_[slot];
            const std::uint16_t place = cellbox::place(box);
            if ((place & cellbox::kTileInstance) == 0) continue;
            if (cellbox::firstCellX(box) * kCells + cellbox::firstCellZ(box) != index) continue;
            const std::uint64_t link = packedLinks_[slot];
            if ((place & cellbox::kExactBox) != 0) {
                // An exact box stands for its cells only when it was linked under them.
                const CellRange cells = cellRange(originX_ - box.lane[3], originZ_ - box.lane[5],
                                                  originX_ + box.lane[0], originZ_ + box.lane[2]);
                if (cells.x0 != cellbox::firstCellX(box) || cells.z0 != cellbox::firstCellZ(box) ||
                    cells.x1 != linkorder::lastCellX(link) || cells.z1 != linkorder::lastCellZ(link)) {
                    box.lane[cellbox::kPlaceLane] = static_cast<std::int16_t>(place & ~cellbox::kExactBox);
                }
            }
            entries.push_back(MapBoxIndex::Entry{box, packedObjects_[slot], link});
        }
    }
    boxIndex_.build(entries);
    boxIndexStale_ = false;
    staleSearches_ = 0;
}

CellQuery MapRegion::queryOf(const MapSearch& search) const {
    const std::int64_t ox = originX_;
    const std::int64_t oy = originY_;
    const std::int64_t oz = originZ_;
    if (search.boxMode != 0) {
        const Box3& b = search.box;
        return cellbox::query(b.x0 - ox, b.y0 - oy, b.z0 - oz, std::int64_t{b.x1} - ox, std::int64_t{b.y1} - oy,
                              std::int64_t{b.z1} - oz);
    }
    // A segment can only meet a box its bounding box meets (ends included).
    const Box3 s = search.segment.ordered();
    return cellbox::query(s.x0 - ox, s.y0 - oy, s.z0 - oz, std::int64_t{s.x1} + 1 - ox, std::int64_t{s.y1} + 1 - oy,
                          std::int64_t{s.z1} + 1 - oz);
}

bool MapRegion::fewSlotsUnder(const CellRange& range) const {
    // The index walk reads every entity of the region; a small box's cells
    // hold fewer slots than a crowded region has entities. Beside a few
    // entities the index walk costs less than reading the cells' counts.
    // A crowded region answers within the first cells: the count stops at
    // the bound.
    if (entities_.size() <= kIndexWalkSlots) return false;
    const std::size_t bound = entities_.size() + kIndexWalkSlots;
    std::size_t slots = 0;
    for (std::int32_t cx = range.x0; cx < range.x1; ++cx) {
        for (std::int32_t cz = range.z0; cz < range.z1; ++cz)
            slots += spans_[static_cast<std::size_t>(cx * kCells + cz)].count;
        if (slots > bound) return false;
    }
    return true;
}

void MapRegion::search(MapSearch& search) {
    const Box3& b = search.box;
    const std::int64_t ox = originX_;
    const std::int64_t oy = originY_;
    const std::int64_t oz = originZ_;
    if (!(ox < b.x1 && b.x0 < ox + kSize && oy < b.y1 && b.y0 < oy + kSize && oz < b.z1 && b.z0 < oz + kSize)) return;
    CellQuery filter;
    const CellQuery* query = nullptr;
    if (search.onlyHitsOverlapping != 0) {
        // A repack copies the whole region: it waits for more moves in a fuller one.
        if (packedMoves_ >= std::max(kRepackAfterMoves, packedLive_ / 8)) repack();
        filter = queryOf(search);
        query = &filter;
    }
    const CellRange range = cellRangeOf(originX_, originZ_, b.x0, b.z0, b.x1, b.z1);
    if (search.boxMode != 0 && search.testsEntitiesOnly != 0) {
        walkEntities(search, range);
    } else if (search.boxMode != 0 && query != nullptr &&
               std::int64_t{range.x1 - range.x0} * (range.z1 - range.z0) <= kSmallWalkCells) {
        walkSmall(search, range, *query);
    } else if (search.boxMode != 0 && query != nullptr && !looseLinks_ && boxIndexReady() && !fewSlotsUnder(range)) {
        walkIndexed(search, range, *query);
    } else if (search.boxMode != 0) {
        walkCells(search, range, query);
    } else {
        walkLine(search, query);
    }
}

void MapRegion::walkEntities(MapSearch& search, const CellRange& range) {
    if (range.isEmpty()) return;
    // A cell lists its entities in the order they were linked, as the entity
    // list does: the walk meets them by first cell, then by that order.
    struct Visit {
        std::int32_t cell;
        std::size_t order;
    };
    std::vector<Visit> visits;
    for (std::size_t i = 0; i < entities_.size(); ++i) {
        const CellRange& linked = entityCells_[i];
        const std::int32_t cx = std::max(range.x0, linked.x0);
        const std::int32_t cz = std::max(range.z0, linked.z0);
        if (cx >= std::min(range.x1, linked.x1) || cz >= std::min(range.z1, linked.z1)) continue;
        visits.push_back(Visit{cx * kCells + cz, i});
    }
    std::sort(visits.begin(), visits.end(),
              [](const Visit& a, const Visit& b) { return a.cell != b.cell ? a.cell < b.cell : a.order < b.order; });
    for (const Visit& visit : visits) {
        MapObjectCore* core = entities_[visit.order];
        search.test(core);
        // The cell walk ends after the cell in which the stop flag was set.
        if (search.done != 0) {
            for (const Visit& rest : visits) {
                if (rest.cell == visit.cell && rest.order > visit.order) search.test(entities_[rest.order]);
            }
            return;
        }
    }
}

void MapRegion::walkLine(MapSearch& search, const CellQuery* query) {
    const Box3& s = search.segment;
    const Segment clipped =
        clipSegment(Segment(s.x0, s.z0, s.x1, s.z1), Rect(originX_, originZ_, originX_ + kSize, originZ_ + kSize));
    if (clipped.isNull()) return;
    if (clipped.x0 == clipped.x1 || clipped.y0 == clipped.y1) {
        const Box3& b = search.box;
        walkCells(search, cellRange(b.x0, b.z0, b.x1, b.z1), query);
        return;
    }

    // Bresenham over the clipped segment (all within the region's square).
    const std::int32_t dx = clipped.x1 - clipped.x0;
    const std::int32_t dz = clipped.y1 - clipped.y0;
    const bool zMajor = std::abs(dz) > std::abs(dx);
    std::int32_t major0 = zMajor ? clipped.y0 : clipped.x0;
    std::int32_t minor0 = zMajor ? clipped.x0 : clipped.y0;
    std::int32_t major1 = zMajor ? clipped.y1 : clipped.x1;
    std::int32_t minor1 = zMajor ? clipped.x1 : clipped.y1;
    if (major0 > major1) {
        std::swap(major0, major1);
        std::swap(minor0, minor1);
    }
    const std::int32_t dMajor = major1 - major0;
    const std::int32_t dMinor = std::abs(minor1 - minor0);
    const std::int32_t step = minor1 > minor0 ? 1 : -1;
    std::int32_t error = 2 * dMinor - dMajor;

    const auto cellOf = [&](std::int32_t major, std::int32_t minor) {
        const std::int32_t x = zMajor ? minor : major;
        const std::int32_t z = zMajor ? major : minor;
        return std::pair<std::int32_t, std::int32_t>((x - originX_) / kCellSize, (z - originZ_) / kCellSize);
    };

    std::int32_t minor = minor0;
    auto last = cellOf(major0, minor);
    // The walk ends after the cell in which the stop flag was set, the first one included.
    if (visitCell(search, last.first, last.second, query)) return;
    const std::int64_t majorOrigin = zMajor ? originZ_ : originX_;
    for (std::int32_t major = major0 + 1; major <= major1; ++major) {
        // Steps that keep the minor coordinate within the last step's major
        // cell only meet the last cell again: taken together.
        if (error < 0 && std::int64_t{major} - 1 >= majorOrigin) {
            const std::int64_t cellEnd = majorOrigin + ((major - 1 - majorOrigin) / kCellSize + 1) * kCellSize;
            std::int64_t same = std::min<std::int64_t>(cellEnd, std::int64_t{major1} + 1) - major;
            if (dMinor > 0) same = std::min<std::int64_t>(same, (2 * std::int64_t{dMinor} - 1 - error) / (2 * dMinor));
            if (same > 0) {
                major = static_cast<std::int32_t>(major + same);
                error = static_cast<std::int32_t>(error + 2 * std::int64_t{dMinor} * same);
                if (major > major1) break;
            }
        }
        if (error >= 0) {
            minor += step;
            error += 2 * (dMinor - dMajor);
        } else {
            error += 2 * dMinor;
        }
        const auto current = cellOf(major, minor);
        if (current == last) continue;
        last = current;
        if (visitCell(search, current.first, current.second, query)) return;
    }
}

bool MapRegion::isShown(const MapObjectCore& tile) const {
    if (MapViewOptions::current().viewFloorHiding && manager_ != nullptr) {
        const Tile* t = manager_->getLoadedTile(tile.tileId);
        if (t != nullptr && t->kind == static_cast<std::uint8_t>(TileKind::Floor)) return false;
    }
    if (manager_ != nullptr && manager_->getLevelVisibility(tile.position.y) == 0) return false;
    return true;
}

std::int32_t MapRegion::collectTilesInBox(const Box3& box, std::vector<MapObjectCore>& out) const {
    const std::int64_t ox = originX_;
    const std::int64_t oy = originY_;
    const std::int64_t oz = originZ_;
    if (!(box.x0 < ox + kTileReach && ox < box.x1 && box.y0 < oy + kTileReach && oy < box.y1 &&
          box.z0 < oz + kTileReach && oz < box.z1)) {
        return 0;
    }
    std::int32_t count = 0;
    for (const MapObjectCore* tile : tiles_) {
        if (tile == nullptr) continue;
        const Box3 tileBox(tile->position.x, tile->position.y, tile->position.z, tile->farCorner.x, tile->farCorner.y,
                           tile->farCorner.z);
        if (!tileBox.overlaps(box) || !isShown(*tile)) continue;
        out.push_back(*tile);
        ++count;
    }
    return count;
}

std::int32_t MapRegion::collectTiles(std::vector<MapObjectCore>& out) const {
    std::int32_t count = 0;
    for (const MapObjectCore* tile : tiles_) {
        if (tile == nullptr || !isShown(*tile)) continue;
        out.push_back(*tile);
        ++count;
    }
    return count;
}

void MapRegion::getVisibleTiles(const MapView& view, std::vector<MapObjectCore*>& out) const {
    static Profile section("getVisibleTiles");
    ProfileScope scope(&section);
    std::int64_t ox = view.offset.x;
    std::int64_t oy = view.offset.y;
    if (manager_ != nullptr) {
        ox += manager_->projection().offsetX();
        oy += manager_->projection().offsetY();
    }
    packScreenRects();
    for (std::size_t i = 0; i < rects_.size(); ++i) {
        const Rect& r = rects_[i];
        if (rectMeetsView(r.left + ox, r.top + oy, r.right + ox, r.bottom + oy, view.rect))
            out.push_back(rectObjects_[i]);
    }
}

void MapRegion::packScreenRects() const {
    // The list is open to the editing code: compared whole, which reads
    // memory in order, rather than trusted.
    const std::uint64_t epoch = MapObjectCore::tileExtentsEpoch();
    if (rectsPacked_ && rectsEpoch_ == epoch && rectTiles_ == tiles_) return;
    rectTiles_ = tiles_;
    rectObjects_.clear();
    rects_.clear();
    for (MapObjectCore* tile : tiles_) {
        if (tile == nullptr) continue;
        rectObjects_.push_back(tile);
        rects_.push_back(tile->screenRect);
    }
    rectsEpoch_ = epoch;
    rectsPacked_ = true;
}

void MapRegion::getVisibleEntities(const MapView& view, std::vector<MapObjectCore*>& out, std::int32_t frameStamp) {
    static Profile section("getVisibleEntities");
    ProfileScope scope(&section);
    const MapViewOptions& options = MapViewOptions::current();
    for (MapEntity* entity : entities_) {
        if (entity->hidden != 0 && !(options.inEditor && options.viewInvisibleEntities)) continue;
        std::int32_t& stamp = entity->frameStamp;
        if (stamp == frameStamp) continue;
        stamp = frameStamp;

        MapObjectCore& core = *entity;
        const Point p = manager_->projection().worldToScreen(entity->worldPosition() + entity->drawingOffset);
        const Rect& o = core.screenOffsets;
        const std::int64_t left = std::int64_t{p.x} + o.left + view.offset.x;
        const std::int64_t top = std::int64_t{p.y} + o.top + view.offset.y;
        const std::int64_t right = std::int64_t{p.x} + o.right + view.offset.x;
        const std::int64_t bottom = std::int64_t{p.y} + o.bottom + view.offset.y;
        if (!rectMeetsView(left, top, right, bottom, view.rect)) continue;

        // The floor under the entity gives it the room it stands in.
        const Integer3& at = core.position;
        ListCollision floor;
        floor.setBox(Box3(Integer3::wrapSub(at.x, 1), 0, Integer3::wrapSub(at.z, 1), Integer3::wrapAdd(at.x, 1),
                          Integer3::wrapAdd(at.y, 2), Integer3::wrapAdd(at.z, 1)));
        floor.includeTrellis = 1;
        floor.includeEthereal = 1;
        manager_->runSearch(floor);
        std::int32_t bestY = 0;
        const MapObjectCore* best = nullptr;
        for (const MapObjectCore* found : floor.results) {
            if (!found->isTileInstance() || found->position.y <= bestY) continue;
            const Tile* t = manager_->getLoadedTile(found->tileId);
            if (t == nullptr || t->kind != static_cast<std::uint8_t>(TileKind::Floor)) continue;
            bestY = found->position.y;
            best = found;
        }
        if (best != nullptr) core.autoGroup = best->autoGroup;
        out.push_back(&core);
    }
}

void MapRegion::appendTiles(std::vector<MapObjectCore*>& out) const {
    for (MapObjectCore* tile : tiles_) {
        if (tile != nullptr) out.push_back(tile);
    }
}

void MapRegion::compactTiles() { tiles_.erase(std::remove(tiles_.begin(), tiles_.end(), nullptr), tiles_.end()); }
