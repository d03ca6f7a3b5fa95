/*
 * Holds a tile's frame images, their offsets and the palette they share, and moves them to and
 * from the "<tiledata>" record. Frames and offsets are parallel lists, so one index serves both
 * and each change has to touch both. Reading fills local lists first and replaces the members only
 * once the palette, stored last, has been read.
 */
#include "engine/map/TileData.h"

#include <utility>

#include "engine/file/File.h"
#include "engine/map/Tile.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"

namespace {

const char* const kTileDataTag = "<tiledata>";

}  // namespace

TileData::TileData() = default;

TileData::~TileData() = default;

std::size_t TileData::memorySize() const {
    std::size_t total = 0;
    // Frames are never null: addFrame turns null away and read makes its own. Offsets and palette
    // are not counted.
    for (const Ref<ImageZAR>& frame : frames_) total += frame->memorySize();
    return total;
}

void TileData::read(BIStream& in) {
    StreamHeader header;
    header.read(in);
    if (header.tag != String(kTileDataTag) || header.version != kVersion) {
        reportWarning("map/tile", 227, "Unknown tiledata file type");
        in.setState(Stream::kFail);
        return;
    }

    std::uint32_t count = 0;
    in.readUInt(count);
    // No palette follows a zero count, since write leaves it out as well.
    if (in.failed() || count == 0) return;
    // Checked before the reserve calls, so a damaged count cannot ask for a huge allocation. With
    // 29 bytes as the least per frame, 3 frames need 3 * 29 + 4 = 91 bytes left. A negative answer
    // leaves only the cap to apply.
    const std::int64_t left = in.bytesLeft();
    // The palette's colour count follows the frames.
    if (count > kMaxFrames || (left >= 0 && std::int64_t{count} * kMinFrameBytes + 4 > left)) {
        reportWarning("map/tile", __LINE__, "Tile data frame count %u is out of range", static_cast<unsigned>(count));
        in.setState(Stream::kFail);
        return;
    }

    std::vector<Ref<ImageZAR>> frames;
    std::vector<TileFrameOffset> offsets;
    frames.reserve(count);
    offsets.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        Ref<ImageZAR> frame = makeRef<ImageZAR>();
        frame->read(in);
        TileFrameOffset offset;
        in.readInt(offset.x).readInt(offset.y);
        if (in.failed()) return;
        frames.push_back(std::move(frame));
        offsets.push_back(offset);
    }
    Ref<Palette> palette = makeRef<Palette>();
    if (!palette->read(in) || in.failed()) return;

    // The frames must be in place before setPalette, which hands the palette to the frames held at
    // that moment.
    frames_ = std::move(frames);
    frameOffsets_ = std::move(offsets);
    palette_.reset();
    setPalette(palette.get());
}

void TileData::write(BOStream& out) const {
    // Tested ahead of the header, so that a refused write leaves no partial record.
    if (!frames_.empty() && !palette_) {
        out.setState(Stream::kFail);
        return;
    }
    StreamHeader(String(kTileDataTag), kVersion).write(out);
    out.writeUInt(static_cast<std::uint32_t>(frames_.size()));
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        frames_[i]->write(out);
        out.writeInt(frameOffsets_[i].x).writeInt(frameOffsets_[i].y);
    }
    if (!frames_.empty()) palette_->write(out);
}

Ref<TileData> TileData::readTileFile(BIStream& in) {
    if (!in.good()) return nullptr;
    // Read only to bring the stream to the tile data behind it, then dropped.
    Ref<Tile> scratch = makeRef<Tile>();
    if (scratch->read(in) < 0) return nullptr;
    Ref<TileData> data = makeRef<TileData>();
    data->read(in);
    // TileData::read answers nothing, so the fail bit is the only sign of a bad record.
    if (in.failed()) return nullptr;
    return data;
}

// The frame keeps its own palette until the next setPalette.
void TileData::addFrame(ImageZAR* image, const TileFrameOffset& offset) {
    if (image == nullptr) return;
    frames_.push_back(Ref<ImageZAR>::share(image));
    frameOffsets_.push_back(offset);
}

void TileData::setPalette(Palette* palette) {
    palette_ = Ref<Palette>::share(palette);
    for (const Ref<ImageZAR>& frame : frames_) {
        if (frame->palette() != palette) frame->setPalette(palette_);
    }
}

void TileData::clear() {
    // The offsets go too: frames added later must find their own offsets at
    // their own indexes.
    frames_.clear();
    frameOffsets_.clear();
    palette_.reset();
}
