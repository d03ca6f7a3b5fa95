/*
 * Turns the map's draw records into Direct3D drawing. A tile or sprite draw asks its cache for a
 * texture, builds it from the image on a miss, moves the record's position by the target's origin
 * and half the view, and hands the result to the display. The caches exist only after purge has
 * run with a map set; until then tile and sprite calls return without drawing. Tile and sprite
 * textures can be dropped between draws, since the next draw rebuilds them.
 */
#include "engine/render/DirectX7_Render/DirectX7Render.h"

#include <algorithm>

#include "engine/font/FontManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/image/ImageZAR.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/MapProjection.h"
#include "engine/map/TileData.h"
#include "engine/render/RenderManager.h"
#include "engine/render/SpriteAlpha.h"
#include "engine/render/TileDrawFields.h"
#include "engine/report/ErrorReporter.h"
#include "engine/sprite/SpriteAnimation.h"
#include "engine/status/Status.h"

namespace {

constexpr const char* kDX7RenderSource = "render/DirectX7_Render/dx7_render";
constexpr const char* kFontPath = "gui/font/qel_ui_black.png";

// Going through unsigned makes an overflowing sum wrap instead of being undefined, and only the
// low 32 bits of b count: 2147483647 plus 1 gives -2147483648.
std::int32_t add(std::int32_t a, std::int64_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

/// Each channel times 255 truncated to a byte, as the string colour takes it (no limiting but the byte's range).
std::uint32_t stringColour(const ColorVector& c) {
    // Both ends are settled before the cast, which is undefined for values the integer cannot
    // hold; the negated test also sends NaN to 0. A channel of 0.5 gives 127.5, kept as 127.
    auto byte = [](float v) {
        const float b = v * 255.0f;
        if (!(b > 0.0f)) return 0u;
        if (b >= 255.0f) return 255u;
        return static_cast<std::uint32_t>(b);
    };
    return 0xFF000000u | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

}  // namespace

// ---- Device -----------------------------------------------------------------------

Render* DirectX7RenderDevice::createRender(Display* display) {
    constexpr const char* kDeviceSource = "render/DirectX7_Render/dx7_device";
    if (display == nullptr) return nullptr;
    auto* dd7 = dynamic_cast<DD7Display*>(display);
    if (dd7 == nullptr || display->getShortName() != String("dd7Display")) {
        reportWarning(kDeviceSource, __LINE__, "Cannot create DX7 renderer with non dd7Display");
        return nullptr;
    }
    if (dd7->device() == nullptr || !dd7->device()->hardware || !dd7->device()->hasDirect3D) {
        reportWarning(kDeviceSource, __LINE__, "Cannot create hardware renderer with non hardware display");
        return nullptr;
    }
    if (!dd7->d3dDevice()) return nullptr;
    return new DirectX7Render(dd7, this);
}

bool directX7RenderInit(RenderManager& manager) {
    DD7Display::setFontTextureHooks({[] { fontManager().releaseFontTextures(); },
                                     [](DD7Display& display) { fontManager().recreateFontTextures(display); }});
    Ref<DirectX7RenderDevice> device = makeRef<DirectX7RenderDevice>();
    manager.addDevice(device.get());
    return true;
}

// ---- Draw contexts ----------------------------------------------------------------

void DX7DrawContext::assign(const DrawContext& other) {
    DrawContext::assign(other);
    if (const auto* dx7 = dynamic_cast<const DX7DrawContext*>(&other)) render_ = dx7->render_;
}

std::unique_ptr<DrawContext> DX7DrawContext::createOffset(Point offset) const {
    // The clip region gets the opposite shift to the origin so that it keeps covering the same
    // pixels: an offset of (10, 5) moves the origin by (10, 5) and the region by (-10, -5).
    return std::make_unique<DX7DrawContext>(target(), Region(clipRegion(), Point(-offset.x, -offset.y)),
                                            Point(origin().x + offset.x, origin().y + offset.y), render_);
}

std::unique_ptr<DrawContext> DX7DrawContext::clone() const { return std::make_unique<DX7DrawContext>(*this); }

// ---- Life -------------------------------------------------------------------------

DirectX7Render::DirectX7Render(DD7Display* display, RenderDevice* device)
    : Render(device), display_(Ref<DD7Display>::share(display)) {
    purge();
    display_->setRender(this);
    // A missing font image is no failure: font_ stays null and drawString then draws nothing.
    if (Ref<Image> image = imageFormatManager().getImage(String(kFontPath), true))
        font_ = Ref<DD7Font>::adopt(DD7Font::create(display_.get(), image.get()));
}

DirectX7Render::~DirectX7Render() {
    // display_ is declared after font_ and namedTextures_, so by default it would be released
    // before them. Resetting everything here lets the textures go while the display is still held.
    font_.reset();
    display_->setRender(nullptr);
    tileCache_.reset();
    spriteCache_.reset();
    namedTextures_.clear();
}

Render* DirectX7Render::imageRender() {
    if (!imageRender_) imageRender_ = makeRef<SoftwareRender>(nullptr, nullptr);
    // Compared on every call, so a change of map reaches the picture render the next time it is
    // asked for.
    if (imageRender_->map() != map()) {
        imageRender_->setMap(map());
        imageRender_->purge();
    }
    return imageRender_.get();
}

void DirectX7Render::purge() {
    // The picture render's caches follow the map too.
    imageRender_.reset();
    tileCache_.reset();
    spriteCache_.reset();
    // With no map both caches stay null, which the tile and sprite methods check before use.
    if (map() == nullptr) return;
    tileCache_ = makeRef<DirectX7TileCache>(map(), 0, static_cast<std::size_t>(map()->getTileCount()));
    spriteCache_ = makeRef<DirectX7SpriteCache>(map(), 0, 10000);
}

void DirectX7Render::purgeTextures() {
    // Only the textures go; the caches keep their tile data and animations, so the next draw
    // misses and builds the texture again.
    if (tileCache_) tileCache_->releaseTextures();
    if (spriteCache_) spriteCache_->purgeTextures();
}

void DirectX7Render::releaseSurfaces() {
    // Only the surface is dropped. The texture object stays, because recreateSurfaces passes it to
    // reloadTexture to get its replacement.
    if (font_ && font_->texture() != nullptr) font_->texture()->surface.reset();
    for (auto& [name, texture] : namedTextures_) {
        if (texture) texture->surface.reset();
    }
}

void DirectX7Render::recreateSurfaces(DD7Display& display) {
    if (font_ && font_->texture() != nullptr) font_->setTexture(display.reloadTexture(font_->texture()));
    for (auto& [name, texture] : namedTextures_) {
        if (texture) texture = display.reloadTexture(texture.get());
    }
}

bool DirectX7Render::needsFullRedraw() const { return !display_->zBuffer(); }

void DirectX7Render::beginTarget() {
    DrawContext* context = target();
    if (context == nullptr) return;
    display_->setDrawRegion(context->origin(), context->clipRegion());
    const Point mapOrigin = focusScreenPoint();
    const Rect& v = view();
    // The halving is done in integers, to agree with half(). With an origin x of 10, a focus x of
    // 100 and a view 801 wide, the offset is 110 + 400 = 510.
    display_->setDrawOffset(float(context->origin().x + mapOrigin.x) + float((v.right - v.left) / 2),
                            float(context->origin().y + mapOrigin.y) + float((v.bottom - v.top) / 2));
}

std::unique_ptr<DrawContext> DirectX7Render::createDrawContext(Image* image, const Region& clip, Point origin) {
    return std::make_unique<DX7DrawContext>(image, clip, origin, this);
}

// ---- Placement --------------------------------------------------------------------

Point DirectX7Render::half() const {
    const Rect& v = view();
    return Point(static_cast<std::int32_t>((std::int64_t{v.right} - v.left) / 2),
                 static_cast<std::int32_t>((std::int64_t{v.bottom} - v.top) / 2));
}

Point DirectX7Render::place(std::int32_t x, std::int32_t y) const {
    // Without a target the view's own corner stands in for the origin. With an origin of (10, 20)
    // and a view of 800 by 600, record position (5, 5) lands at (415, 325).
    const Point base = target() != nullptr ? target()->origin() : Point(view().left, view().top);
    const Point h = half();
    return Point(add(x, std::int64_t{base.x} + h.x), add(y, std::int64_t{base.y} + h.y));
}

// ---- Tiles ------------------------------------------------------------------------

DD7Texture* DirectX7Render::buildTileTextures(std::uint16_t tileId, std::int32_t frame) {
    if (!tileCache_) return nullptr;
    TileData* data = tileCache_->getTile(tileId);
    if (data == nullptr || data->frames().empty()) return nullptr;
    const auto count = static_cast<std::int32_t>(data->frames().size());
    const std::vector<TileFrameOffset>& offsets = data->frameOffsets();
    // All frames are built on the first miss, so the later frames of an animated tile are found in
    // the cache. A frame whose texture fails leaves its slot empty and is tried again at its next
    // miss.
    for (std::int32_t i = 0; i < count; ++i) {
        ImageZAR* image = data->frames()[static_cast<std::size_t>(i)].get();
        if (image == nullptr) continue;
        if (tileCache_->findTexture(tileId, i) != nullptr) continue;
        // Palettes keep shading between uses, as drawSpriteTo shows; the texture has to hold the
        // plain colours because light is applied when the tile is drawn.
        if (Palette* palette = image->palette()) palette->resetShading();
        Ref<DD7Texture> texture = display_->textureFromImage(image);
        if (!texture) continue;
        if (!offsets.empty()) {
            // Offsets repeat when there are fewer of them than frames: with 4 frames and 2
            // offsets, frame 3 takes offset 1.
            const TileFrameOffset& o = offsets[static_cast<std::size_t>(i) % offsets.size()];
            texture->offsetX = o.x;
            texture->offsetY = o.y;
        }
        // addTexture gets nothing but the texture and finds the tile and slot from these fields,
        // so they must be set first.
        texture->key = tileId;
        texture->frameIndex = i;
        texture->frameCount = count;
        tileCache_->addTexture(std::move(texture));
    }
    return tileCache_->findTexture(tileId, frame);
}

void DirectX7Render::drawTile(const TileDrawRecord& record) {
    const TileDrawFields tile = TileDrawFields::of(record);
    if (!tileCache_) return;
    DD7Texture* texture = tileCache_->findTexture(tile.tileId, tile.frame);
    if (texture == nullptr) texture = buildTileTextures(tile.tileId, tile.frame);
    if (texture == nullptr) return;
    const Point at = place(add(tile.x, texture->offsetX), add(tile.y, texture->offsetY));
    drawTileDirect(*display_, texture, at, tile.lightColour, tile.lightStrength,
                   tile.cornerLights != nullptr ? tile.cornerLights : defaultCornerLights(), tile.fade != 0, view());
}

void DirectX7Render::prepare(Status* status) {
    if (map() == nullptr || !tileCache_) return;
    // Cut to 16 bits so that each i fits the tile id below. Three tiles report progress 0, 1 and 2
    // of 3.
    const std::int32_t count = static_cast<std::uint16_t>(map()->getTileCount());
    for (std::int32_t i = 0; i < count; ++i) {
        buildTileTextures(static_cast<std::uint16_t>(i), 0);
        if (status != nullptr) status->setProgress(i, count);
    }
}

float DirectX7Render::tileAlphaAt(std::uint16_t tileId, const Point& p) {
    if (!tileCache_) return 0.0f;
    TileData* data = tileCache_->getTile(tileId);
    if (data == nullptr) {
        reportWarning(kDX7RenderSource, __LINE__, "Missing tile data");
        return 0.0f;
    }
    if (data->frames().empty() || !data->frames().front()) return 0.0f;
    // The first frame answers for the whole animation. A stored alpha of 51 gives 0.2.
    return static_cast<float>(data->frames().front()->getPixelClipped(p, nullptr).a) / 255.0f;
}

// ---- Sprites ----------------------------------------------------------------------

void DirectX7Render::drawSprite(SpriteDrawRecord& record) {
    if (!spriteCache_) return;
    SpriteAnimation* animation = spriteCache_->getAnimation(record.spriteId, record.animation);
    if (animation == nullptr) return;
    const SpriteCell* cell = animation->cell(record.frame, record.direction);
    if (cell == nullptr) return;
    if (record.cornerLights == nullptr) record.cornerLights = defaultCornerLights();
    std::array<SpriteLayerDraw, 4> layers{};
    for (int k = 0; k < kSpritePartCount; ++k) {
        const SpritePart& part = cell->parts[static_cast<std::size_t>(k)];
        if (!part.image) continue;
        DD7Texture* texture = spriteCache_->layerTexture(animation, record.frame, record.direction, k);
        if (texture == nullptr) {
            if (Palette* palette = part.image->palette()) {
                palette->resetShading();
                // The cached texture carries one fixed white tint for all draws; the record's own
                // tints vary from draw to draw and go to the render item instead.
                palette->setTint(ColorVector::white, 1.0f, 0.3f);
            }
            Ref<DD7Texture> built = display_->textureFromImage(part.image.get());
            // The bare pointer is taken before built is moved into the cache. After a failed build
            // it is null, nothing is cached and the next draw tries again.
            texture = built.get();
            if (built) spriteCache_->setLayerTexture(animation, record.frame, record.direction, k, std::move(built));
        }
        layers[static_cast<std::size_t>(k)] = SpriteLayerDraw{part.offset, texture};
    }
    std::array<LayerTint, 4> tints{};
    if (record.tints != nullptr) {
        for (std::size_t k = 0; k < 4; ++k)
            tints[k] = LayerTint{record.tints[k].color, record.tints[k].levelA, record.tints[k].levelS};
    }
    const Point at = place(record.x, record.y);
    // The item shares the animation, so it cannot be freed while the item exists. Only the first
    // corner's light is passed on, where drawSpriteTo averages all four.
    display_->renderList().addDrawn(*display_, std::make_unique<RenderItemSprite>(
                                                   at, Ref<Object>::share(animation), layers, tints.data(),
                                                   record.opacity, record.faint != 0, record.cornerLights[0], view()));
}

float DirectX7Render::spriteAlphaAt(const SpriteDrawRecord& record, const Point& p) {
    if (!spriteCache_) return 0.0f;
    return animationAlphaAt(spriteCache_->getAnimation(record.spriteId, record.animation), record, p);
}

void DirectX7Render::drawSpriteTo(DrawContext* context, SpriteDrawRecord& record) {
    if (context == nullptr || !spriteCache_) return;
    SpriteAnimation* animation = spriteCache_->getAnimation(record.spriteId, record.animation);
    if (animation == nullptr) return;
    const SpriteCell* cell = animation->cell(record.frame, record.direction);
    if (cell == nullptr) return;
    if (record.cornerLights == nullptr) record.cornerLights = defaultCornerLights();
    const ColorVector* c = record.cornerLights;
    // The mean of the four corners, capped at 2 per channel: corners of 1, 1, 0.5 and 0.5 give
    // 0.75, and four of 3 give 2.
    const ColorVector light(std::min((c[0].r + c[1].r + c[2].r + c[3].r) * 0.25f, 2.0f),
                            std::min((c[0].g + c[1].g + c[2].g + c[3].g) * 0.25f, 2.0f),
                            std::min((c[0].b + c[1].b + c[2].b + c[3].b) * 0.25f, 2.0f));
    for (int k = 0; k < kSpritePartCount; ++k) {
        const SpritePart& part = cell->parts[static_cast<std::size_t>(k)];
        if (!part.image) continue;
        if (Palette* palette = part.image->palette()) {
            // The palette keeps what is set on it, so the last draw's tint and scale must be
            // cleared first. This draw's values stay behind in turn, which is why the texture
            // builders reset too.
            palette->resetShading();
            if (record.tints != nullptr)
                palette->setTint(record.tints[k].color, record.tints[k].levelA, record.tints[k].levelS);
            palette->setColorScale(light);
        }
        // The position is relative to the context, so place() is not used. With x 100, a left
        // extent of -20 and a part offset of 5, the part starts at 85.
        const Point at(add(record.x, std::int64_t{cell->extents.left} + part.offset.x),
                       add(record.y, std::int64_t{cell->extents.top} + part.offset.y));
        context->drawImage(part.image.get(), at, nullptr, nullptr);
    }
}

// ---- Boxes and strings ------------------------------------------------------------

void DirectX7Render::drawBox3D(MapObjectCore* object, const MapProjection* projection, const ColorVector* colour,
                               bool) {
    if (object == nullptr || projection == nullptr || colour == nullptr || target() == nullptr) return;
    const std::uint32_t c = dd7draw::colourWord(*colour, 255);
    // The box is in map units, like every other map position: projected as
    // world units it came out four times too large and away from its object.
    const Integer3& lo = object->position;
    const Integer3& hi = object->farCorner;
    std::array<Point, 8> corners;
    std::size_t i = 0;
    // z changes fastest, then x, then y, so the corner index is 4 for high y plus 2 for high x
    // plus 1 for high z: corner 5 is high y, low x, high z.
    for (const std::int32_t y : {lo.y, hi.y}) {
        for (const std::int32_t x : {lo.x, hi.x}) {
            for (const std::int32_t z : {lo.z, hi.z}) {
                const Point s = projection->worldToScreenInt(Integer3(x, y, z));
                corners[i++] = place(s.x, s.y);
            }
        }
    }
    display_->renderList().addDrawn(*display_, std::make_unique<RenderItemBox3D>(corners, c, target()->getBounds()));
}

void DirectX7Render::drawString(DrawContext* context, Style*, const String& text, const Point& at,
                                const ColorVector* colour) {
    if (!font_ || context == nullptr) return;
    const std::uint32_t c = stringColour(colour != nullptr ? *colour : ColorVector::white);
    const Image* screen = display_->getScreenImage();
    // Clipping is to the whole screen, not to the context's clip region; with no screen image the
    // rectangle is empty.
    const Rect clip(0, 0, screen != nullptr ? screen->width() : 0, screen != nullptr ? screen->height() : 0);
    const Point position(add(at.x, context->origin().x), add(at.y, context->origin().y));
    display_->renderList().queue(std::make_unique<RenderItemString>(font_.get(), position, c, text, clip));
}
