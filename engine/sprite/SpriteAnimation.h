#pragma once
// One animation of a sprite: a grid of frames by directions whose cells hold
// a screen rectangle and up to four layered part images ("base", "skin",
// "hair", "tcol"), and one palette per part shared by all images of that part,
// so that recolouring a part touches one palette.
//
// In a "<sprite>" file each animation has two records: "<spranim>" with the
// name and frame tables (all the map reads) and "<spranim_img>" with the
// palettes and images (read on demand by the render devices into a clone).

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/image/Rect.h"
#include "engine/object/Object.h"
#include "engine/object/Ref.h"
#include "engine/string/String.h"

class BIStream;
class BOStream;
class Sprite;

/// The part images of a cell, by index.
inline constexpr int kSpritePartCount = 4;

/// The part's index for its name ("base" 0, "skin" 1, "hair" 2, "tcol" 3),
/// letter case aside; -1 for any other name.
int spritePartIndex(const String& name);
/// The name of a part index; an empty text for an index out of range.
String spritePartName(int index);

/// One layered image of a cell.
struct SpritePart {
    /// Where the image goes, relative to the top-left corner of the cell's extents.
    Point offset;
    /// Null when the cell has no image for this part.
    Ref<ImageZAR> image;
};

/// One picture of one frame in one direction.
struct SpriteCell {
    /// The cell's rectangle (x0, y0, x1, y1) in picture coordinates; all zero for none.
    Rect extents;
    std::array<SpritePart, kSpritePartCount> parts;
};

/// The cells of one frame, one per direction.
using SpriteFrame = std::vector<SpriteCell>;

class SpriteAnimation : public Object {
public:
    // Limits on what a "<spranim>" record may declare. Frame entries of a
    // sequence are int16, so no frame beyond 32767 can be shown.
    static constexpr std::uint32_t kMaxFrames = 32768;
    static constexpr std::uint32_t kMaxDirections = 32768;
    static constexpr std::uint64_t kMaxCells = 1u << 20;
    /// The buffer of the compressed image block.
    static constexpr std::int32_t kImageBufferSize = 65536;

    /// No frames, empty name, image offset 0, four empty palettes.
    SpriteAnimation();
    ~SpriteAnimation() override;

    String className() const override;
    /// The memory size member.
    std::size_t memorySize() const override;

    /// Reads a "<spranim>" record. A wrong tag or version, counts the file
    /// cannot hold or a short stream set the stream's fail bit and leave the
    /// animation unchanged. A frame count of 0 keeps the frames as they were.
    void read(BIStream& in);
    /// Writes a "<spranim>" record. Cells whose extents cover nothing are
    /// stored, and set, as all zeros.
    void write(BOStream& out);
    /// Reads a "<spranim_img>" record (version 1 or 2) into the palettes and
    /// the cells' parts; the frame tables must already have their final shape.
    void readImages(BIStream& in);
    /// Writes a "<spranim_img>" record, version 2 (one compressed block).
    void writeImages(BOStream& out);
    /// A new animation with the same frame and direction counts and extents;
    /// empty name, offset 0, fresh palettes, no images.
    Ref<SpriteAnimation> clone() const;

    // --- frames ---
    std::vector<SpriteFrame>& frames() { return frames_; }
    const std::vector<SpriteFrame>& frames() const { return frames_; }
    std::int32_t frameCount() const { return static_cast<std::int32_t>(frames_.size()); }
    /// The cell count of the first frame; 0 without frames.
    std::int32_t directionCount() const;
    /// frameCount frames of directionCount empty cells each.
    void resize(std::int32_t frameCount, std::int32_t directionCount);
    /// The cell, or null when either index is out of range.
    SpriteCell* cell(std::int32_t frame, std::int32_t direction);
    const SpriteCell* cell(std::int32_t frame, std::int32_t direction) const;

    // --- the rest ---
    /// The palette of a part index (0 to 3); never null.
    Palette& palette(int part) const { return *palettes_[static_cast<std::size_t>(part)]; }
    const Ref<Palette>& paletteRef(int part) const { return palettes_[static_cast<std::size_t>(part)]; }
    /// Replaces a part's palette with a new, empty one.
    void resetPalette(int part);

    std::uint32_t imageOffset() const { return imageOffset_; }
    void setImageOffset(std::uint32_t offset) { imageOffset_ = offset; }
    const String& name() const { return name_; }
    void setName(const String& name) { name_ = name; }
    /// The sprite whose file holds the images (not owned).
    Sprite* owner() const { return owner_; }
    void setOwner(Sprite* owner) { owner_ = owner; }
    std::int32_t memorySizeMember() const { return memorySize_; }
    /// The render caches' key for this animation; 0 until a cache gives it one.
    std::int32_t cacheKey() const { return cacheKey_; }
    void setCacheKey(std::int32_t key) { cacheKey_ = key; }
    /// Adds to the memory size (the render caches count the images they load).
    void addMemorySize(std::int32_t bytes) { memorySize_ += bytes; }

private:
    void readImageBody(BIStream& in, std::int32_t version);
    void writeImageBody(BOStream& out);

    std::vector<SpriteFrame> frames_;
    std::array<Ref<Palette>, kSpritePartCount> palettes_;
    std::uint32_t imageOffset_ = 0;
    String name_;
    Sprite* owner_ = nullptr;
    std::int32_t memorySize_;
    std::int32_t cacheKey_ = 0;
};
