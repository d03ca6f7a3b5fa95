// Drawing one object of the render pass: the editor's highlight tints and
// flag colours, the tile record for the device or the entity's own drawing,
// the editor's boxes, and the overlay pass.

#include "engine/map/MapObjectDraw.h"

#include <cmath>

#include "engine/map/MapDrawPass.h"
#include "engine/map/MapEditorHooks.h"
#include "engine/map/MapEntity.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapRenderState.h"
#include "engine/map/MapViewOptions.h"
#include "engine/map/Tile.h"
#include "engine/render/Render.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kThird = 0.33333334f;

/// a + t x (b - a), channel by channel.
ColorVector mix(const ColorVector& a, const ColorVector& b, float t) {
    return ColorVector(a.r + t * (b.r - a.r), a.g + t * (b.g - a.g), a.b + t * (b.b - a.b));
}

ColorVector scaled(const ColorVector& c, float s) { return ColorVector(c.r * s, c.g * s, c.b * s); }

/// A slow pulse between 0.25 and 0.75 (a three-second period).
float pulse(float phase, float time) { return 0.5f + 0.25f * std::sin((phase * 0.02f + time) * kTwoPi * kThird); }

/// The repaint-debug counter and the latch that advances it.
struct RepaintDebug {
    std::int32_t counter = 0;
    bool latched = false;
};

// A function-local static, so the drawing pass and the two functions below share one state that
// lasts across frames.
RepaintDebug& repaintDebug() {
    static RepaintDebug state;
    return state;
}

/// The editor tint of one object: colour, weight, and whether any applies.
struct EditorTint {
    // White is the base the first highlight is mixed into. At weight 0 with tinted false the tile
    // keeps the tint of its render record.
    ColorVector color = ColorVector::white;
    float weight = 0.0f;
    bool tinted = false;
};

}  // namespace

namespace MapObjectDrawing {

void resetRepaintDebugForTests() { repaintDebug() = RepaintDebug(); }

std::int32_t repaintDebugCounter() { return repaintDebug().counter; }

}  // namespace MapObjectDrawing

// Works out the editor tint first, lets the flag colour replace it, then draws the object and
// lastly the debug box. The object itself is only read for a tile; what changes here is the pulse
// counter and the repaint-debug state. An object without a render record returns before any of
// that.
void MapDrawPass::drawObject(MapObjectCore& object) {
    MapRenderRecord* record = renderRecordOf(object);
    if (record == nullptr || !state_.render) return;
    Render& render = *state_.render;
    const bool editor = MapViewOptions::current().inEditor;
    const MapDrawOptions& options = MapDrawOptions::current();

    // 1. The editor's highlight tints, each laid over the last.
    EditorTint tint;
    if (editor) {
        if ((object.state & MapObjectCore::kStateIntersecting) != 0) {
            // The counter rises with each intersecting object, and each step shifts the phase by
            // 0.02 of a time unit, so successive objects pulse slightly out of step.
            const float h = pulse(static_cast<float>(state_.pulseCounter), state_.time);
            tint.color = mix(tint.color, ColorVector(1.0f, 0.2f, 0.2f), h);
            tint.weight = h;
            ++state_.pulseCounter;
            tint.tinted = true;
        }
        if ((object.state & MapObjectCore::kStateSelected) != 0) {
            tint.color = mix(tint.color, options.tintHL, options.alphaHL);
            // Colours accumulate from layer to layer, but the weight is replaced: the last
            // highlight that applies sets it alone.
            tint.weight = options.alphaHL;
            tint.tinted = true;
        }
        if (options.viewLevelGhosting &&
            std::llabs(std::int64_t{state_.focus[1]} - std::int64_t{object.position.y}) > 1) {
            // Levels within one of the focus stay clear: with focus 10, heights 9 to 11 are
            // untinted. The difference is taken in 64 bits so that extreme positions cannot
            // overflow it.
            tint.color = mix(tint.color, ColorVector(0.2f, 0.2f, 0.2f), 0.7f);
            tint.weight = 0.7f;
            tint.tinted = true;
        }
        if (options.levelColorGhosting) {
            tint.color = mix(tint.color, MapEditorHooks::current().heightBandColor(object.position.y), 0.7f);
            tint.weight = 0.7f;
            tint.tinted = true;
        }
    }

    // 2. The flag colour.
    ColorVector flagColor = tint.color;
    // Repaint debug needs the flag colour for its box even outside the editor, so the colour is
    // computed for either option.
    if ((editor && options.viewFlags) || options.repaintDebug) {
        // The first match wins, so the order of the tests is the priority: a stair that is also an
        // exit shows yellow.
        if (object.isTileInstance() && record->tile != nullptr &&
            record->tile->kind == static_cast<std::uint8_t>(TileKind::Stair)) {
            flagColor = ColorVector::yellow;
        } else if ((object.flags & TileFlag::kOutsideArea) != 0) {
            flagColor = ColorVector(0.25f, 0.25f, 0.25f);
        } else if ((object.flags & TileFlag::kWindow) != 0) {
            flagColor = ColorVector::blue;
        } else if ((object.flags & TileFlag::kTrellis) != 0) {
            flagColor = ColorVector(0.0f, 0.0f, 0.5f);
        } else if ((object.flags & TileFlag::kClimbable) != 0) {
            flagColor = ColorVector(0.9f, 0.9f, 0.0f);
        } else if ((object.flags & TileFlag::kExit) != 0) {
            flagColor = ColorVector::green;
        } else if ((object.flags & TileFlag::kEthereal) != 0) {
            flagColor = ColorVector(0.0f, 0.5f, 0.5f);
        }
        // Cover stands outside the chain and lightens whatever colour was chosen, so the grey 0.25
        // of an outside area becomes 0.625.
        if ((object.flags & TileFlag::kCover) != 0) flagColor = mix(flagColor, ColorVector::white, 0.5f);
        if (editor && options.viewFlags) {
            // A matched flag discards the highlight colour. With no match flagColor still equals
            // the highlight, so the colour survives and only the weight changes to 0.5.
            tint.color = flagColor;
            tint.weight = 0.5f;
            tint.tinted = true;
        }
    }

    // Outside the editor this is always true; viewGraphic counts only inside it.
    const bool drawGraphic = !(editor && !options.viewGraphic);
    const MapProjection& projection = map_.projection_;
    auto drawEditorBoxes = [&] {
        if (!editor) return;
        if (options.viewPoly) render.drawBox3D(&object, &projection, &flagColor, true);
        if (options.viewBBox) render.drawBox3D(&object, &projection, &flagColor, false);
    };

    if (object.isTileInstance()) {
        // 3. A tile through the device.
        TileDrawRecord draw;
        draw.tileId = object.tileId;
        draw.screenX = record->screenRect.left;
        draw.screenY = record->screenRect.top;
        draw.cornerLight = record->cornerLight.data();
        draw.tintColor = record->tintColor;
        draw.tintAlpha = record->tintAlpha;
        if (tint.tinted) {
            // The colour is the average of both tints by weight, and the alpha combines them like
            // two stacked layers. Weights 0.5 and 0.5 give an even mix with alpha 0.75, and the
            // alpha stays within 0 to 1 when both weights do.
            const float w = tint.weight;
            const float a = record->tintAlpha;
            // Both weights zero: nothing to mix, and no division by zero.
            draw.tintColor = w + a != 0.0f ? scaled(ColorVector(w * tint.color.r + a * record->tintColor.r,
                                                                w * tint.color.g + a * record->tintColor.g,
                                                                w * tint.color.b + a * record->tintColor.b),
                                                    1.0f / (w + a))
                                           : tint.color;
            draw.tintAlpha = w + a - w * a;
        }
        draw.topFace = record->topFace;
        draw.animationStep = map_.animationStep_;
        draw.noAlpha = (object.flags & TileFlag::kNoAlpha) != 0 ? 1 : 0;
        // A revealed tile is drawn see-through or reduced to a box in the tint colour, depending
        // on the map's drawing value. Either way it skips the polygon and bounding boxes of the
        // editor.
        if (record->revealed != 0) {
            if (map_.drawingValue_ == 1) {
                draw.ghost = 1;
                if (drawGraphic) render.drawTile(draw);
            } else {
                render.drawBox3D(&object, &projection, &tint.color, false);
            }
        } else {
            if (drawGraphic) render.drawTile(draw);
            drawEditorBoxes();
        }
    } else {
        // 4. An entity draws itself; the editor tint is not combined.
        MapEntity& entity = static_cast<MapEntity&>(object);
        EntityDrawRecord draw;
        draw.screenX = record->screenRect.left;
        draw.screenY = record->screenRect.top;
        draw.cornerLight = record->cornerLight.data();
        draw.tintColor = record->tintColor;
        draw.tintAlpha = record->tintAlpha;
        draw.fade = record->fade;
        // The same flag makes drawOverlay accept the entity, so the entity can tell here that it
        // also qualifies for that pass.
        draw.overlayRequest = (entity.mapFlags & MapObject::kOverlay) != 0 ? 1 : 0;
        draw.overlayPass = 0;
        draw.seenAtLevel2 = (entity.mapFlags & MapObject::kSeenAtLevel2) != 0 ? 1 : 0;
        if (drawGraphic) entity.draw(render, draw);
        drawEditorBoxes();
    }

    // 5. Repaint debug: every object also gets a pulsing box.
    RepaintDebug& debug = repaintDebug();
    if (options.repaintDebug) {
        // The latch lets only the first object after switching on advance the counter. Its parity
        // then flips the last box argument between one activation and the next.
        if (!debug.latched) {
            ++debug.counter;
            debug.latched = true;
        }
        // The unique id serves as the phase, so neighbours differ: ids 50 apart are one whole time
        // unit apart.
        const float b = pulse(static_cast<float>(object.uniqueId), state_.time);
        const ColorVector pulsed = scaled(flagColor, b);
        render.drawBox3D(&object, &projection, &pulsed, debug.counter % 2 == 0);
    } else {
        // The latch clears only when an object is drawn with the option off. Switching off and on
        // again with nothing drawn between does not count.
        debug.latched = false;
    }
}

// Draws an entity again for the overlay pass, with no editor tint, boxes or graphic switch
// applied.
void MapDrawPass::drawOverlay(MapObjectCore& object) {
    MapRenderRecord* record = renderRecordOf(object);
    if (record == nullptr || !state_.render || object.isTileInstance()) return;
    // Tile instances were ruled out above, which the downcast depends on: they are bare records,
    // while an entity's record is part of its MapEntity base.
    MapEntity& entity = static_cast<MapEntity&>(object);
    if ((entity.mapFlags & MapObject::kOverlay) == 0) return;
    EntityDrawRecord draw;
    draw.screenX = record->screenRect.left;
    draw.screenY = record->screenRect.top;
    draw.cornerLight = record->cornerLight.data();
    // Zero weight leaves the render record's tint out of this pass.
    draw.tintAlpha = 0.0f;
    draw.fade = record->fade;
    draw.overlayRequest = 1;
    draw.overlayPass = 1;
    draw.spare = 0;
    draw.seenAtLevel2 = (entity.mapFlags & MapObject::kSeenAtLevel2) != 0 ? 1 : 0;
    entity.draw(*state_.render, draw);
}
