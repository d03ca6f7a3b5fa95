/*
 * Draws a character's picture tinted by state, with either a points line or a rank image over it,
 * and passes presses to the owner's callbacks. setEntity is the hub: it derives picture name,
 * tooltip, points and rank from the entity and stores them, so draw asks the entity for nothing
 * but whether it is alive, through tint. Pictures load through loadScaledImage, which applies the
 * scale in force at that moment; scale and rank display therefore have to be set before the entity
 * is bound.
 */
#include "game/gui/screens/WPortrait.h"

#include <algorithm>
#include <climits>

#include "common/Language.h"
#include "engine/display/DrawContext.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WindowEvent.h"
#include "engine/image/Image32.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/image/ZarDrawState.h"
#include "engine/style/Style.h"
#include "game/core/Tables.h"
#include "game/entity/Entity.h"
#include "game/entity/combat/CombatText.h"
#include "game/world/World.h"

namespace {

constexpr const char* kPortraitPressSound = "sound/game/BUTN_Character.wav";
constexpr std::int32_t kPointsBand = 14;

bool isBound(const EventCallback& callback) { return callback.target() != nullptr && callback.hasMethod(); }

/// The entity a handle names, clearing a stale handle; null without a World.
Entity* portraitEntity(EntityHandle& handle) { return theWorld != nullptr ? handle.resolve() : nullptr; }

/// A side of a scaled picture; 0 when the product is not a usable size.
std::int32_t scaledSide(std::int32_t side, float scale) {
    const float product = static_cast<float>(side) * scale;
    // Written as a negated comparison so that NaN gives 0 too. The cap below comes before the cast
    // because converting a float too large for the integer is undefined; 75 at 0.5 gives 37.
    if (!(product >= 1.0f)) return 0;
    if (product >= static_cast<float>(ImageZAR::kMaxSide)) return ImageZAR::kMaxSide;
    return static_cast<std::int32_t>(product);
}

ColorVector consoleGreen(const Style* style) {
    return style != nullptr ? style->color_consoleGreen : ColorVector(0.2353f, 0.9725f, 0.0f);
}

}  // namespace

WPortrait::WPortrait(WWindow* parent, const Rect& rect) : WWindow(parent, rect) {}

WPortrait::WPortrait(WWindow* parent, const Point& topLeft)
    : WWindow(parent, Rect(topLeft.x, topLeft.y, topLeft.x + kWidth, topLeft.y + kHeight)) {}

WPortrait::~WPortrait() = default;

void WPortrait::setEntity(EntityHandle handle) {
    if (handle == entity_) return;
    entity_ = handle;
    Entity* entity = portraitEntity(entity_);
    // The picture, tooltip and points set before stay as they are; tint falls back to grey unless
    // the portrait is marked.
    if (entity == nullptr) {
        invalidate();
        return;
    }
    setImage(String("gui/char/") + entity->getDisplayName());
    helpText = entityDisplayName(entity);
    // A huge stack of a costly item saturates rather than wrapping.
    const std::int64_t total =
        std::int64_t{entity->getCount()} * std::int64_t{Tables::valueToPoints(entity->getValueBase())};
    // The product is formed in 64 bits first: 50000 items at 50000 points make 2500000000, which
    // is stored as 2147483647.
    points_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(total, INT32_MIN, INT32_MAX));
    // Runs after helpText has been set, since the rank title is appended to it as a second line. A
    // rank without a title still gets its image.
    if (showRank_) {
        const String rank = entity->getRankName();
        const String title = Language::gameTexts.Find(String("name_") + rank);
        if (!title.empty()) helpText = helpText + "\n" + title;
        setRankImage(String("gui/rank/") + rank);
    }
    invalidate();
}

void WPortrait::setImage(const String& name) {
    if (name == imageName_) return;
    // The name is recorded before loading, so a picture that fails to load is not tried again
    // under the same name.
    imageName_ = name;
    loadScaledImage(name, portraitImage_);
    invalidate();
}

void WPortrait::setRankImage(const String& name) {
    if (name == rankImageName_) return;
    rankImageName_ = name;
    loadScaledImage(name, rankImage_);
    invalidate();
}

void WPortrait::setImageScale(float x, float y) {
    scaleX_ = x;
    scaleY_ = y;
}

void WPortrait::setShowPoints(bool on) {
    if (on == showPoints_) return;
    showPoints_ = on;
    showRank_ = false;
    const EntityHandle previous = entity_;
    // Without clearing the handle, setEntity would see the same entity and return early.
    entity_.clear();
    setEntity(previous);
}

void WPortrait::setPoints(std::int32_t value) {
    if (value == points_) return;
    points_ = value;
    invalidate();
}

void WPortrait::setHighlighted(bool on) {
    if (on == highlighted_) return;
    highlighted_ = on;
    invalidate();
}

void WPortrait::loadScaledImage(const String& name, Ref<Image>& slot) {
    // Emptied first, so each early return below leaves no picture instead of the previous one.
    slot = nullptr;
    Ref<Image> fetched = imageFormatManager().getImage(name, false);
    if (fetched == nullptr) return;
    // At scale 1 the manager's image is used directly, whatever its type; other scales need an
    // ImageZAR and build a separate picture.
    if (scaleX_ == 1.0f && scaleY_ == 1.0f) {
        slot = fetched;
        return;
    }
    auto* zar = dynamic_cast<ImageZAR*>(fetched.get());
    if (zar == nullptr) return;
    const std::int32_t w = scaledSide(zar->width(), scaleX_);
    const std::int32_t h = scaledSide(zar->height(), scaleY_);
    // A zero side has no picture to show: the slot stays empty.
    if (w == 0 || h == 0) return;
    // The picture is decoded to an Image32, resampled at the new size and encoded again as an
    // ImageZAR; a failure at any step leaves the slot empty.
    Ref<Image32> decoded = zar->createImage32(Rect(0, 0, zar->width(), zar->height()));
    if (decoded == nullptr) return;
    Image32 scaled(Point(w, h));
    if (!decoded->resample(scaled, String("triangle"), 1.0f)) return;
    Ref<ImageZAR> encoded = makeRef<ImageZAR>(scaled, false);
    if (encoded->width() == 0) return;
    slot = encoded;
}

ColorVector WPortrait::tint() {
    ColorVector base;
    // Marked wins over greyed, and both win over the entity's state. A missing entity counts as
    // not alive.
    if (marked) {
        base = ColorVector(0.5f, 0.0f, 0.0f);
    } else if (greyed) {
        base = ColorVector(0.5f, 0.5f, 0.5f);
    } else {
        Entity* entity = portraitEntity(entity_);
        const bool alive = entity != nullptr && entity->isAlive();
        base = alive ? consoleGreen(style()) : ColorVector(0.5f, 0.5f, 0.5f);
    }
    // Highlighting keeps three quarters of the base colour, the plain state one quarter over a
    // grey floor. A base channel of 0.5 gives 0.625 highlighted and 0.5 plain; a channel of 0
    // gives 0.25 and 0.375.
    if (highlighted_) return ColorVector(0.75f * base.r + 0.25f, 0.75f * base.g + 0.25f, 0.75f * base.b + 0.25f);
    return ColorVector(0.25f * base.r + 0.375f, 0.25f * base.g + 0.375f, 0.25f * base.b + 0.375f);
}

void WPortrait::draw(DrawContext& context) {
    const std::int32_t w = width();
    const std::int32_t h = height();
    if (Image* picture = portraitImage_.get()) {
        if (Palette* palette = picture->palette()) {
            palette->resetShading();
            palette->setColorScale(tint());
        }
        context.drawImage(picture, Point((w - picture->width()) / 2, (h - picture->height()) / 2), nullptr, nullptr);
        resetZarDrawState();
        // The palette belongs to the image, which at scale 1 is the manager's own, so the tint is
        // taken off again after drawing.
        if (Palette* palette = picture->palette()) palette->resetShading();
        if (highlighted_ && frameWhenHighlighted)
            context.rect(Rect(0, 0, w, h), Style::toColor(consoleGreen(style())), 0, nullptr);
        // Nested in the picture's branch: without a picture neither the points nor the frame is
        // drawn.
        if (showPoints_ && style() != nullptr) {
            String text;
            text.format("%d %s", points_, Language::interfaceTexts.Find(String("name_points")).c_str());
            const ColorVector colour = marked   ? ColorVector(0.5f, 0.0f, 0.0f)
                                       : greyed ? ColorVector(0.5f, 0.5f, 0.5f)
                                                : consoleGreen(style());
            style()->drawText(context, style()->font_consoleOutline, colour, Rect(0, h - kPointsBand, w, h), text,
                              Style::kCentred, false);
        }
    }
    // The insignia sits in the lower right corner, untinted, and gives way to the points line that
    // uses the same band.
    if (Image* rank = rankImage_.get(); rank != nullptr && !showPoints_) {
        if (Palette* palette = rank->palette()) palette->resetShading();
        context.drawImage(rank, Point(w - rank->width(), h - rank->height()), nullptr, nullptr);
    }
}

bool WPortrait::onMousePress(const Point&, std::uint8_t button, std::uint16_t modifiers) {
    // Stored before the callback is posted, so that the owner can read the button and modifiers
    // from the portrait.
    lastModifiers = modifiers;
    lastButton = button;
    controls::playSound(String(kPortraitPressSound));
    const EventCallback* callback = button == 1 ? &onLeftPress : button == 2 ? &onRightPress : nullptr;
    // The sound has already played by now; a press with no bound callback is reported as not
    // handled.
    if (callback == nullptr || !isBound(*callback)) return false;
    WindowEvent event(this);
    callback->post(&event);
    return true;
}

bool WPortrait::onMouseDouble(const Point&, std::uint8_t, std::uint16_t) {
    if (isBound(onDoubleClick)) {
        WindowEvent event(this);
        onDoubleClick.post(&event);
    }
    // A double click counts as handled even when no callback is bound.
    return true;
}
