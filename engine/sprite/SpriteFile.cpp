// The "<sprite>" file: header, box, foot position, material, value, the
// sequences, then one "<spranim>" record per animation followed by one
// "<spranim_img>" record per animation. The frame tables are written twice:
// once before the images to keep their place, and again once the images'
// positions are known.

#include <cstring>
#include <vector>

#include "engine/report/ErrorReporter.h"
#include "engine/sprite/Sprite.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"

namespace {

const char* const kSpriteSource = "sprite/sprite";
const char* const kTag = "<sprite>";
constexpr std::int32_t kVersion = 4;
// The smallest records the counts stand for: a sequence with no entries and
// an empty name; a "<spranim>" record with an empty name and no frames.
constexpr std::uint64_t kMinSequenceBytes = 4 + 4 + 2;
// The tag and version with their terminators take 12 bytes; the image offset, name length and
// frame count take 4 each. A frame count of 0 is followed by no direction count, so 24 bytes is
// the floor.
constexpr std::uint64_t kMinAnimationBytes = 12 + 4 + 4 + 4;
// A 16-bit frame number and a 32-bit step. The two are not interleaved: the frames of a sequence
// come first, then its steps.
constexpr std::uint64_t kEntryBytes = 2 + 4;

}  // namespace

// Returns false with the stream failed. The frames and steps are filled once the whole record has
// been read, but the name and animation number go straight into the sequence, so a failure can
// leave those two changed.
bool Sprite::readSequence(BIStream& in, SpriteSequence& sequence) {
    std::uint32_t count = 0;
    in.readUInt(count);
    if (in.failed()) return false;
    // The count comes from the stream, so it is tested before it sizes the buffer: 100 entries
    // stand for 600 bytes.
    if (!streamlimits::countFits(in, count, kEntryBytes, kMaxSequenceEntries)) {
        reportWarning(kSpriteSource, __LINE__, "Sprite sequence with bad frame count %u", static_cast<unsigned>(count));
        in.setState(Stream::kFail);
        return false;
    }
    std::vector<std::uint8_t> bytes(std::size_t{count} * kEntryBytes);
    // With no entries the vector is empty and data() may be null, so the read is left out.
    if (!bytes.empty()) in.read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    in.readString(sequence.name).readUShort(sequence.animation);
    if (in.failed()) return false;

    sequence.frames.resize(count);
    sequence.steps.resize(count);
    const std::uint8_t* entries = bytes.data();
    // Steps begin after the last frame number: with 3 entries, frames fill bytes 0 to 5 and steps
    // bytes 6 to 17.
    const std::uint8_t* steps = entries + std::size_t{count} * 2;
    for (std::size_t i = 0; i < count; ++i) {
        // Low byte first. The cast restores the sign: FF FF gives 65535, stored as -1.
        sequence.frames[i] = static_cast<std::int16_t>(entries[2 * i] | entries[2 * i + 1] << 8);
        const std::uint8_t* at = steps + 4 * i;
        const std::uint32_t bits =
            std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
        // The bit pattern is copied, not converted, so 0x3F800000 becomes 1.0.
        std::memcpy(&sequence.steps[i], &bits, sizeof bits);
    }
    return true;
}

// Must keep the field order of readSequence. The frames decide the count: surplus steps are
// dropped and lacking ones go out as 0.
void Sprite::writeSequence(BOStream& out, const SpriteSequence& sequence) {
    const std::size_t count = sequence.frames.size();
    out.writeUInt(static_cast<std::uint32_t>(count));
    for (std::int16_t frame : sequence.frames) out.writeShort(frame);
    // Exactly one step per entry, whatever the vector holds.
    for (std::size_t i = 0; i < count; ++i) out.writeFloat(i < sequence.steps.size() ? sequence.steps[i] : 0.0f);
    out.writeString(sequence.name).writeUShort(sequence.animation);
}

// Clears first and fills as it goes, so a failure leaves a partly filled sprite and the caller has
// to check the stream. On success the stream stands at the first image record.
void Sprite::read(BIStream& in) {
    clear();
    StreamHeader header;
    header.read(in);
    if (in.failed()) return;
    if (header.tag != String(kTag) || header.version != kVersion) {
        in.setState(Stream::kFail);
        return;
    }
    in.readByte(boundingBox_[0]).readByte(boundingBox_[1]).readByte(boundingBox_[2]);
    // These fields have no check of their own; the one after the sequence count covers them.
    in.readInt(footPosition_.x).readInt(footPosition_.y).readUShort(material_).readByte(value_);

    std::uint32_t sequenceCount = 0;
    in.readUInt(sequenceCount);
    if (in.failed()) return;
    if (!streamlimits::countFits(in, sequenceCount, kMinSequenceBytes, kMaxSequences)) {
        reportWarning(kSpriteSource, __LINE__, "Sprite with bad sequence count %u",
                      static_cast<unsigned>(sequenceCount));
        in.setState(Stream::kFail);
        return;
    }
    sequences_.resize(sequenceCount);
    sequencesChanged();
    for (SpriteSequence& sequence : sequences_) {
        // The sequences after the failing one keep their default contents, and no animation is
        // read.
        if (!readSequence(in, sequence)) return;
    }

    std::uint32_t animationCount = 0;
    in.readUInt(animationCount);
    if (in.failed()) return;
    // At 24 bytes or more per record, a count of 10 needs at least 240 bytes.
    if (!streamlimits::countFits(in, animationCount, kMinAnimationBytes, kMaxAnimations)) {
        reportWarning(kSpriteSource, __LINE__, "Sprite with bad animation count %u",
                      static_cast<unsigned>(animationCount));
        in.setState(Stream::kFail);
        return;
    }
    animations_.reserve(animationCount);
    // Ends at the first record that fails. That animation is still appended, so the list can be
    // shorter than the count.
    for (std::uint32_t i = 0; i < animationCount && !in.failed(); ++i) {
        Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
        animation->read(in);
        animations_.push_back(std::move(animation));
    }
}

// Takes the image records in animation order from where read() stopped, without seeking to the
// stored image offsets. It therefore relies on the layout that write() produces.
void Sprite::readWithImages(BIStream& in) {
    read(in);
    for (const Ref<SpriteAnimation>& animation : animations_) {
        if (in.failed()) return;
        animation->readImages(in);
    }
}

// Not const, because each animation is given its new image offset on the way. The stream has to
// support tell and seek.
void Sprite::write(BOStream& out) {
    StreamHeader(String(kTag), kVersion).write(out);
    out.writeByte(boundingBox_[0]).writeByte(boundingBox_[1]).writeByte(boundingBox_[2]);
    out.writeInt(footPosition_.x).writeInt(footPosition_.y).writeUShort(material_).writeByte(value_);
    out.writeUInt(static_cast<std::uint32_t>(sequences_.size()));
    for (const SpriteSequence& sequence : sequences_) writeSequence(out, sequence);

    // Marks the animation count, where the second pass starts.
    const std::int32_t tablesAt = out.tell();
    out.writeUInt(static_cast<std::uint32_t>(animations_.size()));
    for (const Ref<SpriteAnimation>& animation : animations_) animation->write(out);
    for (const Ref<SpriteAnimation>& animation : animations_) {
        const std::int32_t here = out.tell();
        // Tested before the position is stored, so a failed tell() does not end up as an offset.
        if (out.failed()) return;
        animation->setImageOffset(static_cast<std::uint32_t>(here));
        animation->writeImages(out);
    }
    if (out.failed()) return;

    // The tables again, now with the true image offsets; they keep their size.
    const std::int32_t end = out.tell();
    out.seek(tablesAt);
    // The count has not changed; writing it again moves the stream on to the first table.
    out.writeUInt(static_cast<std::uint32_t>(animations_.size()));
    for (const Ref<SpriteAnimation>& animation : animations_) animation->write(out);
    // Back to the end, so that whatever the caller writes next follows the images instead of
    // overwriting them.
    out.seek(end);
}
