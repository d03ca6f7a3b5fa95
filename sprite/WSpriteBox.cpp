/*
 * Plays a sprite sequence step by step and paints the result. Sequence entries of 0 or more are
 * frame numbers and negative ones are commands, so resolveSpriteEntry follows jumps, restarts and
 * delays until it meets a frame. setSequence chooses the animation and finds the release point,
 * setFrame or advanceFrame then sets entryIndex and currentFrame, and draw reads those fields
 * together with direction and groundOffset. The sprite stays at a fixed origin while the ground
 * grid moves against it. advanceFrame leaves the redraw to the caller, who also waits frameDelay
 * before the next step.
 */
#include "sprite/WSpriteBox.h"

#include <cmath>

#include "engine/display/DrawContext.h"
#include "engine/map/MapProjection.h"
#include "engine/math/DetMath.h"
#include "engine/style/Style.h"
#include "sprite/AnimationImages.h"

namespace {

// Followed by three parameters (x, y, z), so the command fills four entries of the list.
constexpr std::int16_t kReleasePointEntry = -43;
constexpr std::int16_t kJumpEntry = -5;
constexpr std::int16_t kRestartEntry = -4;
constexpr std::int16_t kFrameDelayEntry = -3;
constexpr std::int16_t kOneParameterEntry = -2;

// The channels stand in the order blue, green, red, alpha, as previewColor passes them: 255, 0, 0,
// 255 is opaque blue.
constexpr Color kBoxBlue{255, 0, 0, 255};
constexpr Color kBoxRed{0, 0, 255, 255};
constexpr Color kBoxYellow{0, 255, 255, 255};
constexpr Color kBoxCyan{255, 255, 0, 255};
constexpr Color kBoxCyanHalf{255, 255, 0, 128};
constexpr Color kBoxDarkCyan{191, 191, 0, 255};
constexpr Color kBoxShadow{0, 0, 0, 64};

std::uint8_t previewChannel(float value) {
    const float scaled = value * 255.0f;
    // Written as a negated test so that NaN also gives 0; converting it to an integer would be
    // undefined. In between the value is cut, not rounded: 0.5 gives 127.5 and then 127.
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<std::uint8_t>(scaled);
}

Color previewColor(const ColorVector& colour, std::uint8_t alpha) {
    return Color(previewChannel(colour.b), previewChannel(colour.g), previewChannel(colour.r), alpha);
}

/// Where command entries lead from an entry: the first frame entry's index
/// and value, or no frame.
struct ResolvedSpriteEntry {
    std::int32_t entry = 0;
    /// -1 when the walk found no frame.
    std::int32_t frame = -1;
};

// A walk that visits more entries than the list holds has met one twice and
// would go round for ever; a command whose parameters lie past the end
// leaves the list. Either way the sequence shows no frame.
ResolvedSpriteEntry resolveSpriteEntry(const SpriteSequence& sequence, std::int32_t start, std::int32_t* frameDelay) {
    // For the entries -3, 100, 7 and start 0 the walk stores the delay 100, moves to entry 2 and
    // returns entry 2 with frame 7.
    const std::vector<std::int16_t>& entries = sequence.frames;
    const auto count = static_cast<std::int64_t>(entries.size());
    std::int64_t e = start;
    for (std::int64_t visited = 0; visited <= count; ++visited) {
        if (e < 0 || e >= count) break;
        const std::int16_t value = entries[static_cast<std::size_t>(e)];
        if (value >= 0) return {static_cast<std::int32_t>(e), value};
        const bool hasParameter = e + 1 < count;
        switch (value) {
            case kReleasePointEntry:
                // No parameter check is needed here: a cut-off command moves e past the end, and
                // the range test at the top of the loop stops the walk.
                e += 4;
                break;
            case kJumpEntry:
                if (!hasParameter) return {start, -1};
                // The parameter is an absolute entry index, not a distance. A negative or too
                // large target is caught by the range test on the next round.
                e = entries[static_cast<std::size_t>(e + 1)];
                break;
            case kRestartEntry:
                e = 0;
                break;
            case kFrameDelayEntry:
                if (!hasParameter) return {start, -1};
                // Written as soon as the command is passed, so the last delay before the frame
                // wins, and it stays written even when no frame follows.
                if (frameDelay != nullptr) *frameDelay = entries[static_cast<std::size_t>(e + 1)];
                e += 2;
                break;
            case kOneParameterEntry:
                e += 2;
                break;
            default:
                // An unknown negative entry counts as a command without parameters and is skipped
                // alone.
                e += 1;
                break;
        }
    }
    return {start, -1};
}

// unitStep gives diagonals such as (1, 0, 1) with a length of about 1.41; scaling them to 1 makes
// a step size cover the same distance in all eight directions. A zero step stays zero instead of
// dividing by 0.
Vector3 normalizedStep(const Vector3& step) {
    const float length = step.length();
    return length > 0.0f ? step * (1.0f / length) : Vector3();
}

Point boxCorner(Point origin, std::int32_t x, std::int32_t y, std::int32_t z) {
    // The map's integer projection with the global factors (unit 3, height 7.5).
    const float sy = -3.0f * static_cast<float>(x + z) - 7.5f * static_cast<float>(y);
    // The corner (1, 2, 0) lands 6 pixels right of the origin and 18 above it: -3 * 1 - 7.5 * 2 =
    // -18.
    return Point(origin.x + 6 * (x - z), origin.y + MapProjection::truncate(sy));
}

Point offsetPoint(Point p, Point by) { return Point(p.x + by.x, p.y + by.y); }

}  // namespace

WSpriteBox::WSpriteBox(WWindow* parent, const Rect& rect, bool loadImagesOnDemand)
    : WWindow(parent, rect), loadImagesOnDemand_(loadImagesOnDemand) {
    if (style() != nullptr) backgroundColor = style()->color_panelLight;
}

WSpriteBox::~WSpriteBox() {
    animation_.reset();
    sprite_.reset();
}

void WSpriteBox::setSprite(Sprite* sprite) {
    if (sprite == sprite_.get()) return;
    sprite_ = Ref<Sprite>::share(sprite);
    const std::int32_t index = animationIndex;
    // Force the reload for the unchanged index.
    animationIndex = index + 1;
    setAnimationIndex(index);
}

// Keeps animationIndex and animation_ in step. Writing the public index directly would leave the
// old images on show. Without a sprite the index is still stored, and setSprite loads it later.
void WSpriteBox::setAnimationIndex(std::int32_t index) {
    if (index == animationIndex) return;
    animationIndex = index;
    if (!sprite_) {
        animation_.reset();
    } else if (loadImagesOnDemand_) {
        animation_ = loadAnimationImages(sprite_.get(), index);
    } else {
        animation_ = Ref<SpriteAnimation>::share(sprite_->getAnimation(static_cast<std::uint16_t>(index)));
    }
}

const SpriteSequence* WSpriteBox::currentSequence() const {
    // The range test has to come before the cast to 16 bits, which would turn -1 into 65535.
    if (!sprite_ || sequenceIndex < 0 || sequenceIndex >= sprite_->getSequenceCount()) return nullptr;
    return &sprite_->getSequence(static_cast<std::uint16_t>(sequenceIndex));
}

// Leaves entryIndex and currentFrame as they were, so a caller that changes the sequence follows
// with setFrame. sequenceIndex must be stored before findReleasePoint, which reads it through
// currentSequence, and the delay is reset so that the last sequence's delay does not carry over.
void WSpriteBox::setSequence(std::int32_t sequence) {
    if (!sprite_) return;
    sequenceIndex = sequence;
    setAnimationIndex(sprite_->getSequenceAnimation(sequence));
    frameDelay = kDefaultFrameDelay;
    findReleasePoint();
    invalidate();
}

void WSpriteBox::setFrame(std::int32_t entry) {
    if (!sprite_) return;
    entryIndex = entry;
    // Takes the raw entry without following commands: choosing an entry that holds -3 makes
    // currentFrame -3, which shows no frame.
    currentFrame = sprite_->getSequenceFrame(sequenceIndex, entry);
    invalidate();
}

std::int32_t WSpriteBox::findFirstFrame(std::int32_t sequence) const {
    if (!sprite_ || sprite_->getAnimationCount() == 0) return 0;
    if (sequence < 0 || sequence >= sprite_->getSequenceCount()) return 0;
    // The null delay pointer keeps this lookup from changing the preview's frameDelay.
    const ResolvedSpriteEntry found =
        resolveSpriteEntry(sprite_->getSequence(static_cast<std::uint16_t>(sequence)), 0, nullptr);
    return found.frame >= 0 ? found.entry : 0;
}

Vector3 WSpriteBox::unitStep(std::int32_t direction) {
    switch (direction) {
        case 0:
            return Vector3(0, 0, 1);
        case 1:
            return Vector3(1, 0, 1);
        case 2:
            return Vector3(1, 0, 0);
        case 3:
            return Vector3(1, 0, -1);
        case 4:
            return Vector3(0, 0, -1);
        case 5:
            return Vector3(-1, 0, -1);
        case 6:
            return Vector3(-1, 0, 0);
        case 7:
            return Vector3(-1, 0, 1);
        default:
            return Vector3();
    }
}

void WSpriteBox::advanceFrame() {
    if (!sprite_ || sprite_->getAnimationCount() == 0) return;
    const SpriteSequence* sequence = currentSequence();
    if (sequence == nullptr) return;
    const auto count = static_cast<std::int32_t>(sequence->frames.size());
    if (entryIndex < count) ++entryIndex;
    if (entryIndex >= count) {
        // With three entries, stepping on from entry 2 gives 3, which becomes 0 when looping and 2
        // otherwise.
        entryIndex = loop ? 0 : count - 1;
        frameDelay = kDefaultFrameDelay;
    }
    // An empty sequence that does not loop arrives here with count - 1 = -1.
    if (entryIndex < 0) entryIndex = 0;

    // The step belongs to the entry just reached, before its commands are followed, so a step size
    // stored on a command entry counts too.
    stepVector = normalizedStep(unitStep(direction)) * sprite_->getSequenceStep(sequenceIndex, entryIndex);
    groundOffset -= stepVector;

    // frameDelay changes only when the walk passes a delay entry; otherwise the delay of the
    // earlier frames stays in force.
    const ResolvedSpriteEntry resolved = resolveSpriteEntry(*sequence, entryIndex, &frameDelay);
    entryIndex = resolved.entry;
    currentFrame = resolved.frame;
}

void WSpriteBox::recomputeGroundOffset() {
    groundOffset = Vector3();
    const SpriteSequence* sequence = currentSequence();
    if (sequence == nullptr) return;
    const Vector3 unit = normalizedStep(unitStep(direction));
    float total = 0.0f;
    const auto count = static_cast<std::int32_t>(sequence->steps.size());
    // Adds the steps before the current entry in list order, without following jumps: steps 1, 2,
    // 4 at entry 2 give 3. The second bound guards against a step list shorter than entryIndex.
    for (std::int32_t e = 0; e < entryIndex && e < count; ++e) total += sequence->steps[static_cast<std::size_t>(e)];
    stepVector = unit * total;
    groundOffset = -stepVector;
}

void WSpriteBox::findReleasePoint() {
    if (!sprite_ || sprite_->getAnimationCount() == 0) return;
    // Cleared first, so a sequence without a release point does not show the one of the sequence
    // before it.
    hasReleasePoint = false;
    releasePoint = {0, 0, 0};
    const SpriteSequence* sequence = currentSequence();
    if (sequence == nullptr) return;
    const std::vector<std::int16_t>& entries = sequence->frames;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        if (entries[e] != kReleasePointEntry) continue;
        // All three parameters must exist: in a list of four entries a command at entry 1 would
        // need entry 4, so no point is set.
        if (e + 3 >= entries.size()) return;
        releasePoint = {entries[e + 1], entries[e + 2], entries[e + 3]};
        hasReleasePoint = true;
        return;
    }
}

void WSpriteBox::setFootPosition(Point foot) {
    footPosition = foot;
    invalidate();
}

void WSpriteBox::setBoundingBox(std::uint8_t x, std::uint8_t y, std::uint8_t z) {
    boundingBox = {x, y, z};
    invalidate();
}

// Paints from back to front: background, frame, grid, release point, wire box, sprite and last the
// foot marker, which must stay visible on top of the sprite.
void WSpriteBox::draw(DrawContext& context) {
    const Rect whole(0, 0, width(), height());
    context.rect(whole, previewColor(backgroundColor, 255), 1, nullptr);
    if (style() != nullptr) style()->drawSunkenFrame(context, whole, false);
    if (showGrid) drawGroundGrid(context, Point(0, 0), groundOffset, 0.5f, 40);
    if (hasReleasePoint && showReleasePoint && sprite_) {
        const Point foot = sprite_->footPosition();
        drawReleasePoint(context, Point(foot.x + kOriginX, foot.y + kOriginY));
    }
    // A box without size is no box: its twelve edges would meet in a speck.
    const bool boxHasSize = boundingBox[0] != 0 || boundingBox[1] != 0 || boundingBox[2] != 0;
    if (showBoundingBox && boxHasSize) {
        // The wire box follows this widget's own footPosition, while the marker and the release
        // point ask the sprite, so an owner that moves the foot has to set both.
        drawBoundingBox(context, Point(footPosition.x + kOriginX, footPosition.y + kOriginY), boundingBox[0],
                        boundingBox[1], boundingBox[2]);
    }
    drawFrame(context);
    if (showBoundingBox && sprite_) {
        const Point foot = sprite_->footPosition();
        const Point at(foot.x + kOriginX, foot.y + kOriginY);
        context.setPixel(at, kBoxYellow, nullptr);
        context.ellipse(Rect(at.x - 4, at.y - 4, at.x + 5, at.y + 5), kBoxYellow, false, nullptr);
    }
}

void WSpriteBox::drawFrame(DrawContext& context) {
    if (!animation_) return;
    // A currentFrame of -1 becomes 65535 in this cast; showing nothing for it depends on cell
    // giving null for a frame the animation does not have.
    const auto frame = static_cast<std::uint16_t>(currentFrame);
    const auto facing = static_cast<std::uint16_t>(direction);
    const SpriteCell* cell = animation_->cell(frame, facing);
    if (cell == nullptr) return;
    const Rect& extents = cell->extents;
    for (int part = 0; part < kSpritePartCount; ++part) {
        const SpritePart& segment = cell->parts[static_cast<std::size_t>(part)];
        if (!segment.image) continue;
        if (Palette* palette = segment.image->palette()) {
            // The tint is written into the image's own palette just before drawing and stays there
            // afterwards. Shading left by an earlier use is cleared first.
            palette->resetShading();
            palette->setTint(segmentColor[static_cast<std::size_t>(part)],
                             segmentTintStrength[static_cast<std::size_t>(part)],
                             segmentDesaturation[static_cast<std::size_t>(part)]);
        }
        // A part's offset counts from the top left of the cell's extents: left 10, offset 3 and
        // origin 50 put it at x = 63.
        const Point at(extents.left + segment.offset.x + kOriginX, extents.top + segment.offset.y + kOriginY);
        context.drawImage(segment.image.get(), at, nullptr, nullptr);
        if (showExtents) {
            const Rect outline(at.x, at.y, at.x + segment.image->width(), at.y + segment.image->height());
            context.rect(outline, previewColor(segmentColor[static_cast<std::size_t>(part)], 150), 0, nullptr);
        }
    }
    if (showExtents) {
        context.rect(
            Rect(extents.left + kOriginX, extents.top + kOriginY, extents.right + kOriginX, extents.bottom + kOriginY),
            kBoxShadow, 0, nullptr);
    }
}

void WSpriteBox::drawGroundGrid(DrawContext& context, Point origin, const Vector3& offset, float spacing,
                                std::int32_t count) {
    MapProjection projection;
    projection.setOrigin(Vector3(14, 0, 24));
    const float extent = static_cast<float>(count) * spacing;
    std::int32_t drawn = 0;
    const auto line = [&](const Vector3& from, const Vector3& to) {
        // The counter runs on through both loops. With 40 cells the first loop draws 41 lines,
        // blue at both ends, so the second starts with red.
        const Color colour = (drawn++ % 2 == 0) ? kBoxBlue : kBoxRed;
        context.line(offsetPoint(projection.worldToScreen(from), origin),
                     offsetPoint(projection.worldToScreen(to), origin), colour, nullptr);
    };
    // One line more than there are cells, to close the far edge.
    for (std::int32_t i = 0; i <= count; ++i) {
        const float z = offset.z + static_cast<float>(i) * spacing;
        line(Vector3(offset.x, 0, z), Vector3(offset.x + extent, 0, z));
    }
    for (std::int32_t i = 0; i <= count; ++i) {
        const float x = offset.x + static_cast<float>(i) * spacing;
        line(Vector3(x, 0, offset.z), Vector3(x, 0, offset.z + extent));
    }
}

void WSpriteBox::drawBoundingBox(DrawContext& context, Point origin, std::int32_t x, std::int32_t y, std::int32_t z) {
    const auto at = [&](std::int32_t px, std::int32_t py, std::int32_t pz) { return boxCorner(origin, px, py, pz); };
    // The far bottom corner's edges lie behind the sprite.
    context.line(at(x, 0, z), at(x, y, z), kBoxCyanHalf, nullptr);
    context.line(at(x, 0, z), at(0, 0, z), kBoxCyanHalf, nullptr);
    context.line(at(x, 0, z), at(x, 0, 0), kBoxCyanHalf, nullptr);
    // The four top edges come first, then the three remaining uprights, then the two near bottom
    // edges.
    context.line(at(0, y, 0), at(x, y, 0), kBoxBlue, nullptr);
    context.line(at(x, y, 0), at(x, y, z), kBoxBlue, nullptr);
    context.line(at(x, y, z), at(0, y, z), kBoxBlue, nullptr);
    context.line(at(0, y, z), at(0, y, 0), kBoxBlue, nullptr);
    context.line(at(0, 0, 0), at(0, y, 0), kBoxBlue, nullptr);
    context.line(at(0, 0, z), at(0, y, z), kBoxBlue, nullptr);
    context.line(at(x, 0, 0), at(x, y, 0), kBoxBlue, nullptr);
    context.line(at(0, 0, z), at(0, 0, 0), kBoxBlue, nullptr);
    context.line(at(0, 0, 0), at(x, 0, 0), kBoxBlue, nullptr);
}

void WSpriteBox::drawReleasePoint(DrawContext& context, Point origin) {
    MapProjection projection;
    projection.setOrigin(Vector3());
    // Starts at 1 so that the division below holds without a sprite or with an animation that has
    // no directions. With 8 directions, direction 2 gives a quarter turn.
    std::int32_t directions = 1;
    if (sprite_) {
        const SpriteAnimation* shown = sprite_->getAnimation(static_cast<std::uint16_t>(animationIndex));
        if (shown != nullptr && shown->directionCount() > 0) directions = shown->directionCount();
    }
    const double angle = 2.0 * 3.14159265358979323846 * static_cast<double>(direction) / directions;
    const auto cosine = static_cast<float>(detmath::cos(angle));
    const auto sine = static_cast<float>(detmath::sin(angle));
    const auto rotate = [&](const Vector3& v) {
        return Vector3(v.x * cosine - v.z * sine, v.y, v.x * sine + v.z * cosine);
    };
    // Box sizes are in map units, four to a float unit; dividing by 8 gives half the size, the
    // middle of the box. A size of 4 is one unit wide with its centre at 0.5.
    const Vector3 centre(static_cast<float>(boundingBox[0]) / 8.0f, 0, static_cast<float>(boundingBox[2]) / 8.0f);
    const Vector3 release(static_cast<float>(releasePoint[0]) * 0.25f, static_cast<float>(releasePoint[1]) * 0.25f,
                          static_cast<float>(releasePoint[2]) * 0.25f);
    // p is the release point, q the point at the same height above the box's centre, and r lies 10
    // units out along the turned z axis at that height.
    const Point p = offsetPoint(projection.worldToScreen(rotate(release) + centre), origin);
    const Point q = offsetPoint(projection.worldToScreen(Vector3(0, release.y, 0) + centre), origin);
    const Point r = offsetPoint(projection.worldToScreen(rotate(Vector3(0, release.y, 10)) + centre), origin);
    context.line(p, r, kBoxCyan, nullptr);
    context.line(p, q, kBoxDarkCyan, nullptr);
    context.setPixel(p, kBoxRed, nullptr);
    context.ellipse(Rect(p.x - 4, p.y - 4, p.x + 5, p.y + 5), kBoxRed, false, nullptr);
}
