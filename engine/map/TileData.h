#pragma once
// A tile's pictures: one or more frame images with their offsets inside the
// tile's image rectangle, and one palette that every frame shares. Only the
// code that draws tiles loads them (the render devices' tile caches, the level
// editor's tile views, the tile tool).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/object/Object.h"
#include "engine/object/Ref.h"

class BIStream;
class BOStream;

/// Where a frame lies inside the tile's image rectangle, pixels.
struct TileFrameOffset {
    std::int32_t x = 0;
    std::int32_t y = 0;

    constexpr bool operator==(const TileFrameOffset&) const = default;
};

class TileData : public Object {
public:
    static constexpr std::int32_t kVersion = 1;
    /// The most frames a record may declare.
    static constexpr std::uint32_t kMaxFrames = 4096;
    /// The fewest bytes one stored frame takes: an image record without
    /// palette or runs, then the offset.
    static constexpr std::uint32_t kMinFrameBytes = 8 + 4 + 4 + 1 + 4 + 8;

    /// No frames, no palette.
    TileData();
    ~TileData() override;

    /// The sum of the frames' sizes.
    std::size_t memorySize() const override;

    /// Reads a "<tiledata>" record. A wrong header warns and sets the fail bit;
    /// a frame count of 0 ends the record (the palette stays); a frame count
    /// beyond the bytes left or the cap, or a record that fails part-way, sets
    /// the fail bit and leaves the tile data as it was.
    void read(BIStream& in);
    /// Writes the version 1 record. Frames need the palette: with frames and
    /// no palette nothing is written and the stream's fail bit is set.
    void write(BOStream& out) const;

    /// Reads what a tile file holds: a "<tile>" record, then the tile data.
    /// Null when the stream is not good or either record fails.
    static Ref<TileData> readTileFile(BIStream& in);

    /// Appends the image (retained) and its offset; a null image adds nothing.
    void addFrame(ImageZAR* image, const TileFrameOffset& offset);
    /// Holds the palette and gives it to every frame whose palette differs.
    void setPalette(Palette* palette);
    /// Releases every frame and the palette and empties the offsets.
    void clear();

    const std::vector<Ref<ImageZAR>>& frames() const { return frames_; }
    const std::vector<TileFrameOffset>& frameOffsets() const { return frameOffsets_; }
    Palette* palette() const { return palette_.get(); }

private:
    std::vector<Ref<ImageZAR>> frames_;
    std::vector<TileFrameOffset> frameOffsets_;
    Ref<Palette> palette_;
};
