#pragma once
// A render for map tests: it logs every call the map makes, in order, and,
// when a draw context over an Image32 is set, paints each tile as a filled
// rectangle (the tile's image size, or a size the test gives) so a test can
// check what ended up where. Test entities log their own drawing through
// recordEntity and may paint with paintRect.
//
//   Ref<RecordingRender> render = makeRef<RecordingRender>();
//   render->setViewAtOrigin(Rect(0, 0, 64, 48));
//   Image32 image(Point(64, 48));
//   DrawContext context(&image, image.bounds());
//   render->setTarget(&context);
//   map.setRender(render.get());
//   ... map.preRender(...); map.render(...);
//   render->tileIds()  -> the tiles in drawing order

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "engine/image/Color.h"
#include "engine/image/Image32.h"
#include "engine/image/Rect.h"
#include "engine/map/MapEntity.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/MapObjectDraw.h"
#include "engine/map/MapProjection.h"
#include "engine/map/Tile.h"
#include "engine/render/Render.h"
#include "engine/status/Status.h"

class RecordingRender : public Render {
public:
    enum class Call { BeginDraw, EndDraw, EndMap, Tile, Box, Entity, Purge, Prepare };

    /// One logged call. Only the fields of its kind are filled.
    struct Entry {
        Call call = Call::Tile;
        TileDrawRecord tile;                    ///< Tile (cornerLight points into `corners`)
        std::array<ColorVector, 4> corners{};   ///< Tile, Entity: the corner light at the call
        EntityDrawRecord entity;                ///< Entity
        const MapObjectCore* object = nullptr;  ///< Box, Entity
        std::int32_t uniqueId = 0;              ///< Box, Entity: the object's unique id at the call
        ColorVector color;                      ///< Box
        std::uint8_t mode = 0;                  ///< Box: 1 with faces, 0 edges only
    };

    RecordingRender() : Render(nullptr) {}

    // ---- What the test sets ------------------------------------------------
    void setRedrawsEverything(bool value) { redrawsEverything_ = value; }
    /// The alpha answered for a tile at a point; 0 when unset.
    void setTileAlpha(std::function<float(std::uint16_t, Point)> alpha) { alpha_ = std::move(alpha); }
    /// The size painted for a tile id, over the map's tile image size.
    void setTileSize(std::uint16_t tileId, Point size) { sizes_[tileId] = size; }
    /// The colour painted for a tile id; otherwise one made from the id.
    void setTileColor(std::uint16_t tileId, Color color) { colors_[tileId] = color; }

    // ---- What the test reads -----------------------------------------------
    const std::vector<Entry>& log() const { return log_; }
    void clearLog() { log_.clear(); }
    std::int32_t count(Call call) const {
        std::int32_t n = 0;
        for (const Entry& e : log_) n += e.call == call ? 1 : 0;
        return n;
    }
    /// The tile ids drawn, in order.
    std::vector<std::uint16_t> tileIds() const {
        std::vector<std::uint16_t> ids;
        for (const Entry& e : log_) {
            if (e.call == Call::Tile) ids.push_back(e.tile.tileId);
        }
        return ids;
    }
    /// The unique ids of the objects drawn (tiles by their screen position
    /// cannot be told apart, so tiles answer their tile id negated), in order:
    /// a one-line view of the drawing order of tiles and entities together.
    std::vector<std::int32_t> drawOrder() const {
        std::vector<std::int32_t> order;
        for (const Entry& e : log_) {
            if (e.call == Call::Tile) order.push_back(-std::int32_t{e.tile.tileId});
            if (e.call == Call::Entity) order.push_back(e.uniqueId);
        }
        return order;
    }
    /// The colour painted for a tile id.
    Color tileColor(std::uint16_t tileId) const {
        auto it = colors_.find(tileId);
        if (it != colors_.end()) return it->second;
        return Color(static_cast<std::uint8_t>(40 + tileId * 53), static_cast<std::uint8_t>(90 + tileId * 101),
                     static_cast<std::uint8_t>(160 + tileId * 29), 255);
    }

    /// Logs an entity drawing itself (test entities call it from MapEntity::draw).
    void recordEntity(const MapEntity& entity, const EntityDrawRecord& record) {
        Entry e;
        e.call = Call::Entity;
        e.entity = record;
        e.object = &entity;
        e.uniqueId = entity.uniqueId;
        copyCorners(e, record.cornerLight);
        e.entity.cornerLight = nullptr;
        log_.push_back(e);
    }
    /// Whether the view's offset is the centred one (half the view's size).
    bool isCentredView() const {
        const Rect& v = view();
        return viewOffset() ==
               Point(static_cast<std::int32_t>(v.width() / 2), static_cast<std::int32_t>(v.height() / 2));
    }
    /// Paints a rectangle given in map screen coordinates into the target, as
    /// tiles are painted (shifted by the view offset, clipped to the context).
    void paintRect(const Rect& screen, Color color) {
        DrawContext* context = target();
        if (context == nullptr) return;
        const Point d = viewOffset();
        const Rect r(screen.left + d.x, screen.top + d.y, screen.right + d.x, screen.bottom + d.y);
        context->rect(r, color, 1, nullptr);
    }

    // ---- Render ------------------------------------------------------------
    void purge() override { log_.push_back(simple(Call::Purge)); }
    void prepare(Status*) override { log_.push_back(simple(Call::Prepare)); }
    void beginTarget() override { log_.push_back(simple(Call::BeginDraw)); }
    void endTarget() override { log_.push_back(simple(Call::EndDraw)); }
    void endMapRender() override { log_.push_back(simple(Call::EndMap)); }
    bool needsFullRedraw() const override { return redrawsEverything_; }
    float tileAlphaAt(std::uint16_t tileId, const Point& point) override {
        return alpha_ ? alpha_(tileId, point) : 0.0f;
    }
    void drawSprite(SpriteDrawRecord&) override {}
    float spriteAlphaAt(const SpriteDrawRecord&, const Point&) override { return 0.0f; }
    void drawString(DrawContext*, Style*, const String&, const Point&, const ColorVector*) override {}
    void drawSpriteTo(DrawContext*, SpriteDrawRecord&) override {}

    void drawTile(const TileDrawRecord& record) override {
        Entry e;
        e.call = Call::Tile;
        e.tile = record;
        copyCorners(e, record.cornerLight);
        e.tile.cornerLight = nullptr;
        log_.push_back(e);
        const Point size = tileSize(record.tileId);
        paintRect(Rect(record.screenX, record.screenY, record.screenX + size.x, record.screenY + size.y),
                  tileColor(record.tileId));
    }

    void drawBox3D(MapObjectCore* object, const MapProjection* projection, const ColorVector* color,
                   bool faces) override {
        (void)projection;
        Entry e;
        e.call = Call::Box;
        e.object = object;
        e.uniqueId = object->uniqueId;
        e.color = *color;
        e.mode = faces ? 1 : 0;
        log_.push_back(e);
    }

private:
    static Entry simple(Call call) {
        Entry e;
        e.call = call;
        return e;
    }
    static void copyCorners(Entry& e, const ColorVector* corners) {
        if (corners == nullptr) return;
        for (int i = 0; i < 4; ++i) e.corners[static_cast<std::size_t>(i)] = corners[i];
    }
    Point tileSize(std::uint16_t tileId) const {
        auto it = sizes_.find(tileId);
        if (it != sizes_.end()) return it->second;
        if (map() != nullptr) {
            if (const Tile* tile = map()->getTile(tileId)) return tile->imageSize;
        }
        return Point(1, 1);
    }

    std::vector<Entry> log_;
    bool redrawsEverything_ = false;
    std::function<float(std::uint16_t, Point)> alpha_;
    std::map<std::uint16_t, Point> sizes_;
    std::map<std::uint16_t, Color> colors_;
};
