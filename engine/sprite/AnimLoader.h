#pragma once
// Turns a folder of rendered PNG frames into one SpriteAnimation: reads every
// PNG by the naming standard, separates the alpha channels, resolves
// overlapping parts, crops each image to its visible area, chooses one
// 256-colour palette per part, palettizes with dithering, encodes masked
// ImageZARs and assembles the frames, directions and cells. A single PNG can
// also be taken as a one-frame, one-direction animation.
//
// Naming standard: <animation>_<part>_<direction>_<frame>.png, for example
// walk_base_3_0012.png. The frame index is the file's position within its run
// of equal direction and part, so frame numbers need a fixed number of digits.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/image/Image.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/object/Ref.h"
#include "engine/sprite/SpriteAnimation.h"
#include "engine/string/String.h"

class Status;

class AnimLoader {
public:
    /// The largest direction number a file name may carry.
    static constexpr std::int32_t kMaxDirection = 255;
    /// The most images of one direction and part.
    static constexpr std::int32_t kMaxFrames = 4096;
    /// Alpha above this counts as visible when cropping.
    static constexpr std::uint8_t kCropThreshold = 25;

    /// One loaded image and what became of it.
    struct Segment {
        /// The loaded 32-bit image, later its cropped copy; released after palettizing.
        Ref<Image> source;
        std::uint8_t part = 0;
        std::uint16_t frame = 0;
        std::uint16_t direction = 0;
        /// The image's alpha channel, later its cropped copy.
        Ref<Image8Gray> alpha;
        /// Released once the ZAR is made.
        Ref<Image8Pal> paletted;
        Ref<ImageZAR> zar;
        /// The top-left corner of the crop rectangle in the source image.
        std::int32_t cropX = 0;
        std::int32_t cropY = 0;
    };
    /// Segment indices of a cell, one per part; 0 means none.
    using GridCell = std::array<std::int32_t, kSpritePartCount>;

    AnimLoader();
    ~AnimLoader();
    AnimLoader(const AnimLoader&) = delete;
    AnimLoader& operator=(const AnimLoader&) = delete;

    /// Loads the folder of the path (or the single image) and builds the
    /// animation; true when it was built. The animation stays in the loader
    /// (animation()) for the caller to take.
    bool load(const String& path, Status& status, bool singleImage);
    /// Empties the grid and the segments and drops the palettes and the animation.
    void clear();

    // The steps of load, in order.
    bool loadFolder(const String& path, Status& status);
    bool loadSingleImage(const String& path);
    bool loadSegment(const String& path);
    void buildGrid();
    bool extractAlphas(Status& status);
    bool processOverlays(Status& status);
    bool cropImages(Status& status);
    bool calculatePalettes(Status& status);
    bool palettize(Status& status);
    bool generateZARs(Status& status);
    bool buildAnimation(Status& status);

    const Ref<SpriteAnimation>& animation() const { return animation_; }
    const String& animationName() const { return animationName_; }
    const std::vector<Segment>& segments() const { return segments_; }
    /// Indexed by frame, then by direction.
    const std::vector<std::vector<GridCell>>& grid() const { return grid_; }
    const Ref<Palette>& palette(int part) const { return palettes_[static_cast<std::size_t>(part)]; }
    std::int32_t directionCount() const { return directionCount_; }
    std::int32_t frameCount() const { return frameCount_; }

private:
    /// Back to the single placeholder entry.
    void resetSegments();
    /// The segment of a cell's part, or null.
    Segment* segmentOf(const GridCell& cell, int part);
    /// Loads an image that must be a 32-bit image with the standard masks.
    Ref<Image> loadImage32(const String& path);

    std::vector<Segment> segments_;
    std::vector<std::vector<GridCell>> grid_;
    std::array<Ref<Palette>, kSpritePartCount> palettes_;
    Ref<SpriteAnimation> animation_;
    String animationName_;
    std::int32_t directionCount_ = 0;
    std::int32_t frameCount_ = 0;
    std::int32_t runIndex_ = 0;
    std::int32_t lastDirection_ = -1;
    String lastPartName_;
};
