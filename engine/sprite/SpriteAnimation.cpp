/*
 * Holds the part-name table and the in-memory side of an animation: its grid of cells and its four
 * part palettes. The checked cell lookup turns any bad index into null, and the image reading and
 * writing code relies on that to walk grids whose frames differ in length. Palettes exist from
 * construction on and are only ever replaced, not removed.
 */
#include "engine/sprite/SpriteAnimation.h"

namespace {

const char* const kPartNames[kSpritePartCount] = {"base", "skin", "hair", "tcol"};

}  // namespace

int spritePartIndex(const String& name) {
    for (int i = 0; i < kSpritePartCount; ++i) {
        if (name.compareNoCase(String(kPartNames[i])) == 0) return i;
    }
    return -1;
}

String spritePartName(int index) {
    if (index < 0 || index >= kSpritePartCount) return String();
    return String(kPartNames[index]);
}

SpriteAnimation::SpriteAnimation() : memorySize_(static_cast<std::int32_t>(sizeof(SpriteAnimation))) {
    for (Ref<Palette>& palette : palettes_) palette = makeRef<Palette>();
}

SpriteAnimation::~SpriteAnimation() = default;

String SpriteAnimation::className() const { return String("SpriteAnimation"); }

// The counter is signed and takes signed additions, so a total below zero is reported as 0 instead
// of wrapping to a huge unsigned size.
std::size_t SpriteAnimation::memorySize() const { return memorySize_ > 0 ? static_cast<std::size_t>(memorySize_) : 0; }

std::int32_t SpriteAnimation::directionCount() const {
    return frames_.empty() ? 0 : static_cast<std::int32_t>(frames_.front().size());
}

// Cells inside both the old and the new grid keep their extents and images.
void SpriteAnimation::resize(std::int32_t frameCount, std::int32_t directionCount) {
    frames_.resize(frameCount > 0 ? static_cast<std::size_t>(frameCount) : 0);
    for (SpriteFrame& frame : frames_) frame.resize(directionCount > 0 ? static_cast<std::size_t>(directionCount) : 0);
}

SpriteCell* SpriteAnimation::cell(std::int32_t frame, std::int32_t direction) {
    if (frame < 0 || static_cast<std::size_t>(frame) >= frames_.size()) return nullptr;
    SpriteFrame& cells = frames_[static_cast<std::size_t>(frame)];
    if (direction < 0 || static_cast<std::size_t>(direction) >= cells.size()) return nullptr;
    return &cells[static_cast<std::size_t>(direction)];
}

const SpriteCell* SpriteAnimation::cell(std::int32_t frame, std::int32_t direction) const {
    return const_cast<SpriteAnimation*>(this)->cell(frame, direction);
}

// Only the animation's own reference changes; images already bound to the old palette go on using
// it.
void SpriteAnimation::resetPalette(int part) {
    if (part < 0 || part >= kSpritePartCount) return;
    palettes_[static_cast<std::size_t>(part)] = makeRef<Palette>();
}

Ref<SpriteAnimation> SpriteAnimation::clone() const {
    Ref<SpriteAnimation> copy = makeRef<SpriteAnimation>();
    copy->frames_.resize(frames_.size());
    for (std::size_t f = 0; f < frames_.size(); ++f) {
        copy->frames_[f].resize(frames_[f].size());
        for (std::size_t d = 0; d < frames_[f].size(); ++d) copy->frames_[f][d].extents = frames_[f][d].extents;
    }
    return copy;
}
