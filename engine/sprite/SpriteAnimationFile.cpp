// The "<spranim>" record (name and frame tables) and the "<spranim_img>"
// record (palettes and part images). Counts come from the file, so each is
// checked against a cap and the bytes left before anything is sized by it.

#include <cstring>
#include <vector>

#include "engine/file/CompressFile.h"
#include "engine/file/UncompressFile.h"
#include "engine/report/ErrorReporter.h"
#include "engine/sprite/SpriteAnimation.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"

namespace {

const char* const kSpriteDataSource = "sprite/sprite_data";
const char* const kFramesTag = "<spranim>";
const char* const kImagesTag = "<spranim_img>";
constexpr std::int32_t kFramesVersion = 1;
constexpr std::int32_t kPlainImagesVersion = 1;
constexpr std::int32_t kPackedImagesVersion = 2;
// One cell's extents in the frame table: four 32-bit integers of 4 bytes each.
constexpr std::uint64_t kExtentBytes = 16;

// Assembles a little-endian value whatever the host's byte order: FE FF FF FF gives 0xFFFFFFFE,
// which is -2. Each byte is widened to unsigned before shifting, so a set top bit cannot overflow
// a signed int.
std::int32_t int32At(const std::uint8_t* bytes) {
    const std::uint32_t word = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
                               std::uint32_t{bytes[3]} << 24;
    std::int32_t value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

/// x1 - x0 or y1 - y0 below zero.
bool hasNegativeExtents(const Rect& r) {
    // The subtraction is done in 64 bits because the corners come unchecked from the file: right
    // 2147483647 with left -1 gives 2147483648, which would overflow 32 bits.
    return std::int64_t{r.right} - r.left < 0 || std::int64_t{r.bottom} - r.top < 0;
}

/// Reads one part entry; target null reads and drops it (a cell the frame
/// tables lack). False when the stream failed.
bool readPartEntry(BIStream& in, SpritePart* target, const Ref<Palette>& palette) {
    std::uint8_t present = 0;
    in.readByte(present);
    if (in.failed()) return false;
    if (present == 0) {
        // An absent entry is just the one zero byte. It clears an image left from an earlier read,
        // while the part's offset stays as it was.
        if (target != nullptr) target->image.reset();
        return true;
    }
    std::int32_t x = 0;
    std::int32_t y = 0;
    in.readInt(x).readInt(y);
    if (in.failed()) return false;
    // The image is read into a fresh object and handed to the cell only when complete, so a failed
    // read leaves the cell's old image in place. Without a target the entry is still read in full,
    // because the next entry starts right behind it.
    Ref<ImageZAR> image = makeRef<ImageZAR>();
    image->read(in);
    if (in.failed()) return false;
    if (target != nullptr) {
        image->setPalette(palette);
        target->offset = Point(x, y);
        target->image = std::move(image);
    }
    return true;
}

void writePartEntry(BOStream& out, SpritePart* part) {
    // An image with a negative size is dropped from the cell itself, not just skipped in the
    // output, so memory and file agree afterwards.
    if (part != nullptr && part->image && (part->image->width() < 0 || part->image->height() < 0)) {
        part->image.reset();
    }
    if (part == nullptr || !part->image) {
        out.writeByte(0);
        return;
    }
    out.writeByte(1);
    out.writeInt(part->offset.x).writeInt(part->offset.y);
    // Images are stored without their palette: the animation's palettes come first.
    Ref<Palette> kept = Ref<Palette>::share(part->image->palette());
    // The local reference keeps the palette alive while the image has let go of it; the image gets
    // the same palette back after the write, so it stays shared with the other images of the part.
    part->image->setPalette(nullptr);
    part->image->write(out);
    part->image->setPalette(kept);
}

}  // namespace

// --- "<spranim>" -------------------------------------------------------------

void SpriteAnimation::read(BIStream& in) {
    StreamHeader header;
    header.read(in);
    if (in.failed()) return;
    if (header.tag != String(kFramesTag) || header.version != kFramesVersion) {
        in.setState(Stream::kFail);
        return;
    }
    // The offset and name are held in locals until the whole record has been read, since any later
    // failure must leave the animation as it was.
    std::uint32_t imageOffset = 0;
    String name;
    std::uint32_t frameCount = 0;
    in.readUInt(imageOffset).readString(name).readUInt(frameCount);
    if (in.failed()) return;
    // A record without frames ends here: no direction count follows, just as write stops after a
    // frame count of 0.
    if (frameCount == 0) {
        imageOffset_ = imageOffset;
        name_ = name;
        return;
    }

    std::uint32_t directionCount = 0;
    in.readUInt(directionCount);
    if (in.failed()) return;
    // Widened before multiplying, because the caps are tested only afterwards: 65536 x 65536 would
    // wrap to 0 in 32 bits and look like an empty table.
    const std::uint64_t cellCount = std::uint64_t{frameCount} * directionCount;
    // Frames without a single direction hold no image, and every user of
    // the direction count divides by it.
    if (frameCount > kMaxFrames || directionCount == 0 || directionCount > kMaxDirections ||
        !streamlimits::countFits(in, cellCount, kExtentBytes, kMaxCells)) {
        reportWarning(kSpriteDataSource, __LINE__, "Sprite animation with bad frame counts %u x %u",
                      static_cast<unsigned>(frameCount), static_cast<unsigned>(directionCount));
        in.setState(Stream::kFail);
        return;
    }
    // The table is read in one block, so a short stream is noticed before the frames are touched.
    // 8 frames of 4 directions make 32 cells and 512 bytes; at the cap of 1048576 cells it is 16
    // MiB, which fits the 32-bit read length.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(cellCount * kExtentBytes));
    if (!bytes.empty()) in.read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    if (in.failed()) return;

    frames_.resize(frameCount);
    bool warned = false;
    const std::uint8_t* at = bytes.data();
    for (SpriteFrame& frame : frames_) {
        frame.resize(directionCount);
        for (SpriteCell& cell : frame) {
            // Stored frame by frame, directions innermost, in the order left, top, right, bottom.
            // Negative extents are only reported; the cell keeps them.
            cell.extents = Rect(int32At(at), int32At(at + 4), int32At(at + 8), int32At(at + 12));
            at += kExtentBytes;
            // One warning per record: a damaged file would otherwise flood the log.
            if (!warned && hasNegativeExtents(cell.extents)) {
                reportWarning(kSpriteDataSource, __LINE__, "Sprite with bad screen extents");
                warned = true;
            }
        }
    }
    imageOffset_ = imageOffset;
    name_ = name;
}

void SpriteAnimation::write(BOStream& out) {
    StreamHeader(String(kFramesTag), kFramesVersion).write(out);
    out.writeUInt(imageOffset_).writeString(name_);
    out.writeUInt(static_cast<std::uint32_t>(frames_.size()));
    if (frames_.empty()) return;
    // Every frame is stored with the first frame's cell count, so the record
    // stays readable even when an editor left the frames uneven.
    const std::size_t directions = frames_.front().size();
    out.writeUInt(static_cast<std::uint32_t>(directions));
    for (SpriteFrame& frame : frames_) {
        // With 8 cells in the first frame, a frame of 6 gets two zero rectangles added and a frame
        // of 10 loses its last two in the file; the frames in memory keep their length.
        for (std::size_t d = 0; d < directions; ++d) {
            Rect extents;
            if (d < frame.size()) {
                Rect& stored = frame[d].extents;
                // A rectangle without width or height is zeroed through the reference, so the cell
                // in memory changes along with the record.
                if (stored.left >= stored.right || stored.top >= stored.bottom) stored = Rect();
                extents = stored;
            }
            out.writeInt(extents.left).writeInt(extents.top).writeInt(extents.right).writeInt(extents.bottom);
        }
    }
}

// --- "<spranim_img>" ---------------------------------------------------------

void SpriteAnimation::readImages(BIStream& in) {
    StreamHeader header;
    header.read(in);
    if (in.failed()) return;
    if (header.tag != String(kImagesTag) ||
        (header.version != kPlainImagesVersion && header.version != kPackedImagesVersion)) {
        in.setState(Stream::kFail);
        return;
    }
    // Version 1 stores the body uncompressed, so it is read straight from the outer stream, whose
    // own fail bit then reports errors.
    if (header.version == kPlainImagesVersion) {
        readImageBody(in, header.version);
        return;
    }

    // The inflater reads the outer file directly, so it must stand at the
    // stream's position.
    if (in.sync() != 0) {
        in.setState(Stream::kFail);
        return;
    }
    Ref<UncompressFile> packed = makeRef<UncompressFile>();
    if (!packed->open(in.file(), kImageBufferSize)) {
        in.setState(Stream::kFail);
        return;
    }
    bool good = false;
    {
        BIStream body(true, packed.get());
        readImageBody(body, header.version);
        // The result is taken before the body stream goes out of scope; after that only the
        // inflater is left to be positioned and closed.
        good = !body.failed();
    }
    // Skipping what the body did not use brings the outer file right behind
    // the block, where the next record starts.
    if (good && packed->tell() < packed->size()) good = packed->seek(packed->size()) == packed->size();
    packed->close();
    // The body stream has a fail bit of its own, so its failure must be carried over to the stream
    // that the caller tests.
    if (!good) in.setState(Stream::kFail);
}

// Palettes come first in both versions, and every image read afterwards is bound to its part's
// palette object. Entries carry no indices: their place in the sequence alone says which cell and
// part they belong to, so the loops must match the writer's order exactly.
void SpriteAnimation::readImageBody(BIStream& in, std::int32_t version) {
    for (Ref<Palette>& palette : palettes_) {
        if (!palette->read(in)) return;
    }
    if (version == kPlainImagesVersion) {
        // Version 1 goes cell by cell: all four parts of a cell, then the next direction, then the
        // next frame.
        for (SpriteFrame& frame : frames_) {
            for (SpriteCell& cell : frame) {
                for (int k = 0; k < kSpritePartCount; ++k) {
                    const auto part = static_cast<std::size_t>(k);
                    if (!readPartEntry(in, &cell.parts[part], palettes_[part])) return;
                }
            }
        }
        return;
    }
    // Version 2 goes part by part, then by direction, with frames innermost. For 2 frames and 2
    // directions the base images come as f0 d0, f1 d0, f0 d1, f1 d1, followed by the skin images
    // in the same order.
    const std::int32_t directions = directionCount();
    for (int k = 0; k < kSpritePartCount; ++k) {
        const auto part = static_cast<std::size_t>(k);
        for (std::int32_t d = 0; d < directions; ++d) {
            for (std::int32_t f = 0; f < frameCount(); ++f) {
                // The first frame sets the direction count, so a shorter frame has no cell here;
                // its entry is read and dropped to keep the following ones aligned.
                SpriteCell* target = cell(f, d);
                if (!readPartEntry(in, target != nullptr ? &target->parts[part] : nullptr, palettes_[part])) return;
            }
        }
    }
}

void SpriteAnimation::writeImages(BOStream& out) {
    StreamHeader(String(kImagesTag), kPackedImagesVersion).write(out);
    if (out.failed()) return;
    // The compressor writes to the underlying file directly, so the header must have left the
    // stream's buffer before the block begins.
    out.sync();
    Ref<CompressFile> packed = makeRef<CompressFile>();
    if (!packed->open(out.file(), kImageBufferSize)) {
        out.setState(Stream::kFail);
        return;
    }
    bool good = false;
    {
        BOStream body(true, packed.get());
        writeImageBody(body);
        good = !body.failed();
    }
    // Closing can fail even when every body write went well, so its result counts towards the
    // outcome as well.
    if (!packed->close()) good = false;
    if (!good) out.setState(Stream::kFail);
}

// Must mirror the version 2 branch of readImageBody. It writes exactly parts x directions x frames
// entries, 32 for 4 frames of 2 directions, with a missing cell taking a single zero byte.
void SpriteAnimation::writeImageBody(BOStream& out) {
    for (const Ref<Palette>& palette : palettes_) palette->write(out);
    const std::int32_t directions = directionCount();
    for (int k = 0; k < kSpritePartCount; ++k) {
        for (std::int32_t d = 0; d < directions; ++d) {
            for (std::int32_t f = 0; f < frameCount(); ++f) {
                SpriteCell* source = cell(f, d);
                writePartEntry(out, source != nullptr ? &source->parts[static_cast<std::size_t>(k)] : nullptr);
            }
        }
    }
}
