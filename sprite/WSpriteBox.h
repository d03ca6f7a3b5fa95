#pragma once
// The asset editors' sprite preview: one frame of one sequence in one
// direction over a ground grid that slides against the walking direction,
// with the bounding box as a wire box, the segment and frame extents, a foot
// marker and the sequence's release point. It plays nothing itself: its
// owner steps it from a timer and redraws it.

#include <array>
#include <cstdint>

#include "engine/gui/WWindow.h"
#include "engine/math/Vector3.h"
#include "engine/object/Ref.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteAnimation.h"

class WSpriteBox : public WWindow {
public:
    /// The delay of a frame unless an entry of the sequence says otherwise.
    static constexpr std::int32_t kDefaultFrameDelay = 66;
    /// Where the frame origin lies in the box.
    static constexpr std::int32_t kOriginX = 50;
    static constexpr std::int32_t kOriginY = 100;

    /// With loadImagesOnDemand the shown animation is read with its images
    /// from the sprite's file (loadAnimationImages) instead of taken from the
    /// sprite's own list.
    WSpriteBox(WWindow* parent, const Rect& rect, bool loadImagesOnDemand);
    ~WSpriteBox() override;

    void draw(DrawContext& context) override;

    void setSprite(Sprite* sprite);
    void setAnimationIndex(std::int32_t index);
    void setSequence(std::int32_t sequence);
    void setFrame(std::int32_t entry);
    /// The entry index of the sequence's first frame entry; 0 when there is none.
    std::int32_t findFirstFrame(std::int32_t sequence) const;
    /// One playback step; does not invalidate.
    void advanceFrame();
    void recomputeGroundOffset();
    void resetGroundOffset() { groundOffset = Vector3(); }
    void setFootPosition(Point foot);
    void setBoundingBox(std::uint8_t x, std::uint8_t y, std::uint8_t z);

    Sprite* sprite() const { return sprite_.get(); }
    SpriteAnimation* animation() const { return animation_.get(); }
    bool loadsImagesOnDemand() const { return loadImagesOnDemand_; }

    // What the owner reads and writes directly (then invalidates).
    Point footPosition;
    std::array<std::uint8_t, 3> boundingBox{0, 0, 0};
    std::array<ColorVector, 4> segmentColor{ColorVector::white, ColorVector::white, ColorVector::white,
                                            ColorVector::white};
    std::array<float, 4> segmentTintStrength{0.0f, 0.0f, 0.0f, 0.0f};
    std::array<float, 4> segmentDesaturation{0.0f, 0.0f, 0.0f, 0.0f};
    ColorVector backgroundColor;
    std::int32_t sequenceIndex = 0;
    std::int32_t entryIndex = 0;
    std::int32_t animationIndex = 0;
    /// The entry value shown; negative shows no frame.
    std::int32_t currentFrame = 0;
    std::int32_t direction = 0;
    bool showGrid = true;
    bool showBoundingBox = true;
    bool showExtents = true;
    bool loop = false;
    std::int32_t frameDelay = kDefaultFrameDelay;
    std::array<std::int32_t, 3> releasePoint{0, 0, 0};
    bool hasReleasePoint = false;
    bool showReleasePoint = true;
    /// In float map units (four map units each).
    Vector3 groundOffset;
    Vector3 stepVector;

    /// The unit step of a direction (0 to 7); zero for any other.
    static Vector3 unitStep(std::int32_t direction);
    /// The grid of count by count cells, its lines alternately blue and red.
    static void drawGroundGrid(DrawContext& context, Point origin, const Vector3& offset, float spacing,
                               std::int32_t count);
    /// The box of the size in map units; the three edges at the far bottom
    /// corner half-transparent cyan, the other nine blue.
    static void drawBoundingBox(DrawContext& context, Point origin, std::int32_t x, std::int32_t y, std::int32_t z);

private:
    void findReleasePoint();
    void drawReleasePoint(DrawContext& context, Point origin);
    void drawFrame(DrawContext& context);
    /// The current sequence, or null when sequenceIndex is outside the list.
    const SpriteSequence* currentSequence() const;

    Ref<Sprite> sprite_;
    Ref<SpriteAnimation> animation_;
    bool loadImagesOnDemand_;
};
