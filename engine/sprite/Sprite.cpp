// Sprite lookups and editing. Every index a caller passes is checked: out of
// range gives the documented neutral answer or changes nothing.

#include "engine/sprite/Sprite.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "engine/image/Image.h"

namespace {

// Static, so the returned reference outlives the call.
const String& emptyName() {
    static const String name("empty");
    return name;
}

bool fitsInt32(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

bool inRange(int index, std::size_t count) { return index >= 0 && static_cast<std::size_t>(index) < count; }

/// A key equal for any two names that compare equal without regard to case:
/// the comparison stops at a NUL but still needs equal lengths, so the key
/// mixes the length with the letters folded up to the first NUL.
std::uint32_t nameKey(const String& name) {
    // The key may be equal for different names, because findSequence() compares the names
    // afterwards. It must not differ for names that compare equal, since the lookup stays within
    // one key.
    std::uint32_t hash = 2166136261u ^ name.length();
    for (const char c : name) {
        if (c == '\0') break;
        const auto u = static_cast<unsigned char>(c);
        hash = (hash ^ ((u >= 'A' && u <= 'Z') ? u - 'A' + 'a' : u)) * 16777619u;
    }
    return hash;
}

/// The palette entries first..last (clipped to the palette) as a ramp.
void applyRamp(Palette& palette, const SpriteColorRamp& ramp) {
    std::vector<Color>& colors = palette.colors();
    // A ramp that is reversed or lies wholly below entry 0 changes nothing.
    if (colors.empty() || ramp.last < ramp.first || ramp.last < 0) return;
    const std::int32_t first = std::max<std::int32_t>(ramp.first, 0);
    const std::int32_t last = std::min<std::int32_t>(ramp.last, static_cast<std::int32_t>(colors.size()) - 1);
    // The span is taken from the unclipped ends, so clipping cuts the ramp off without squeezing
    // it: 250 to 260 on 256 colours stops at entry 255, halfway through the blend. 64 bits are
    // needed because the ends may lie further apart than an int32 can hold.
    const std::int64_t span = std::int64_t{ramp.last} - ramp.first;
    for (std::int32_t i = first; i <= last; ++i) {
        const std::int64_t t = std::int64_t{i} - ramp.first;
        auto mix = [&](std::uint8_t a, std::uint8_t b) {
            // A ramp of one entry takes the start colour; the formula below would divide by zero.
            if (span == 0) return a;
            // Weighted by distance from both ends: for 0 to 200 over entries 10 to 20, entry 15
            // has t = 5 and span = 10 and gets 200 * 5 / 10 = 100.
            return static_cast<std::uint8_t>((a * (span - t) + b * t) / span);
        };
        Color& c = colors[static_cast<std::size_t>(i)];
        // The alpha of the entry is kept; the ramp sets just the three colours.
        c = Color(mix(ramp.from.b, ramp.to.b), mix(ramp.from.g, ramp.to.g), mix(ramp.from.r, ramp.to.r), c.a);
    }
}

}  // namespace

Sprite::Sprite() = default;

std::uint64_t Sprite::newNamesStamp() {
    static std::atomic<std::uint64_t> next{0};
    // Counting starts at 1, so the first stamp is not 0. Relaxed order is enough, because the
    // stamps need to be distinct but do not order other memory accesses.
    return next.fetch_add(1, std::memory_order_relaxed) + 1;
}

Sprite::~Sprite() = default;

String Sprite::className() const { return String("Sprite"); }

void Sprite::clear() {
    // The bounding box is left as it was.
    animations_.clear();
    sequences_.clear();
    sequencesChanged();
}

void Sprite::setBoundingBox(std::uint8_t x, std::uint8_t y, std::uint8_t z) {
    boundingBox_[0] = x;
    boundingBox_[1] = y;
    boundingBox_[2] = z;
}

// --- sequences ---------------------------------------------------------------

SpriteSequence* Sprite::sequenceAt(int index) {
    // The pointer goes into the vector and must not be kept across adding, removing or sorting
    // sequences.
    return inRange(index, sequences_.size()) ? &sequences_[static_cast<std::size_t>(index)] : nullptr;
}

// Plain search from the front, with no use of the sorted keys; the first match wins.
int Sprite::findSequenceInOrder(const String& name) const {
    for (std::size_t i = 0; i < sequences_.size(); ++i) {
        if (sequences_[i].name.compareNoCase(name) == 0) return static_cast<int>(i);
    }
    return -1;
}

// Fills the cached lookup table. It is const but writes the cache, so a first findSequence() after
// a change is not a pure read.
void Sprite::buildSequenceKeys() const {
    sequenceKeys_.clear();
    sequenceKeys_.reserve(sequences_.size());
    for (std::size_t i = 0; i < sequences_.size(); ++i) {
        // The name key sits in the upper 32 bits and the list index in the lower ones, so sorting
        // groups equal keys and orders each group by index.
        sequenceKeys_.push_back(std::uint64_t{nameKey(sequences_[i].name)} << 32 | i);
    }
    std::sort(sequenceKeys_.begin(), sequenceKeys_.end());
    sequenceKeysReady_ = true;
}

int Sprite::findSequence(const String& name) const {
    if (name.empty()) return -1;
    // Comparisons made case-sensitive from outside would break the folded keys.
    if (String::caseSensitivity > 1) return findSequenceInOrder(name);
    if (!sequenceKeysReady_) buildSequenceKeys();
    // With zero in the index half, lower_bound lands on the first entry of the key's group. For
    // the list walk, run, Walk a search for WALK meets index 0 before index 2 and returns 0.
    const std::uint64_t key = std::uint64_t{nameKey(name)} << 32;
    for (auto at = std::lower_bound(sequenceKeys_.begin(), sequenceKeys_.end(), key);
         at != sequenceKeys_.end() && (*at >> 32) == (key >> 32); ++at) {
        const auto index = static_cast<std::size_t>(*at & 0xFFFFFFFFu);
        // Equal keys come in list order: the first equal name is the first in the list.
        if (sequences_[index].name.compareNoCase(name) == 0) return static_cast<int>(index);
    }
    return -1;
}

void Sprite::addSequence(SpriteSequence sequence) {
    // Names are not checked for duplicates; of two equal names, findSequence() returns the one
    // earlier in the list.
    sequences_.push_back(std::move(sequence));
    sequencesChanged();
}

const SpriteSequence& Sprite::getSequence(std::uint16_t index) const {
    // One shared empty sequence answers any index out of range, so callers get a valid reference
    // in both cases.
    static const SpriteSequence empty;
    return index < sequences_.size() ? sequences_[index] : empty;
}

String Sprite::getSequenceName(int index) const {
    // A negative index means the first sequence here, unlike in the getters below, which answer
    // -1.
    if (index < 0) index = 0;
    if (!inRange(index, sequences_.size())) return emptyName();
    const String& name = sequences_[static_cast<std::size_t>(index)].name;
    return name.empty() ? emptyName() : name;
}

int Sprite::getSequenceAnimation(int index) const {
    return inRange(index, sequences_.size()) ? sequences_[static_cast<std::size_t>(index)].animation : -1;
}

int Sprite::getSequenceFrameCount(int index) const {
    return inRange(index, sequences_.size())
               ? static_cast<int>(sequences_[static_cast<std::size_t>(index)].frames.size())
               : -1;
}

int Sprite::getSequenceFrame(int sequence, int entry) const {
    if (!inRange(sequence, sequences_.size())) return -1;
    const std::vector<std::int16_t>& frames = sequences_[static_cast<std::size_t>(sequence)].frames;
    return inRange(entry, frames.size()) ? frames[static_cast<std::size_t>(entry)] : -1;
}

// Writes one frame of the named sequence and creates the sequence if it is not found. The
// animation index is used just for a new sequence; an existing one keeps its own.
void Sprite::setSequenceFrame(int entry, std::int16_t frame, std::uint16_t animation, const String& name) {
    int index = findSequence(name);
    if (index == -1) {
        SpriteSequence added;
        added.name = name;
        added.animation = animation;
        sequences_.push_back(std::move(added));
        sequencesChanged();
        index = static_cast<int>(sequences_.size()) - 1;
    }
    SpriteSequence& sequence = sequences_[static_cast<std::size_t>(index)];
    // An existing entry is overwritten and its step stays.
    if (inRange(entry, sequence.frames.size())) {
        sequence.frames[static_cast<std::size_t>(entry)] = frame;
        return;
    }
    // Any other entry, negative ones included, appends at the end and not at the given place:
    // entry 10 on a sequence of three frames becomes entry 3.
    sequence.frames.push_back(frame);
    // Brings the steps to one fewer than the frames and then adds a zero, so both lists end
    // equally long and the new frame has step 0 even if the list was too short or too long before.
    sequence.steps.resize(sequence.frames.size() - 1, 0.0f);
    sequence.steps.push_back(0.0f);
}

void Sprite::insertSequenceFrame(int sequenceIndex, int entry, std::int16_t frame) {
    SpriteSequence* sequence = sequenceAt(sequenceIndex);
    // An entry equal to the frame count is allowed and inserts at the end.
    if (sequence == nullptr || entry < 0 || static_cast<std::size_t>(entry) > sequence->frames.size()) return;
    // The steps must be as long as the frames before the insertion, or begin() + entry could point
    // past their end.
    sequence->steps.resize(sequence->frames.size(), 0.0f);
    sequence->frames.insert(sequence->frames.begin() + entry, frame);
    sequence->steps.insert(sequence->steps.begin() + entry, 0.0f);
}

void Sprite::removeSequenceFrame(int sequenceIndex, int entry) {
    SpriteSequence* sequence = sequenceAt(sequenceIndex);
    if (sequence == nullptr || !inRange(entry, sequence->frames.size())) return;
    sequence->frames.erase(sequence->frames.begin() + entry);
    // The steps are checked separately, because a sequence passed to addSequence() may have fewer
    // of them than frames.
    if (inRange(entry, sequence->steps.size())) sequence->steps.erase(sequence->steps.begin() + entry);
}

void Sprite::setSequenceStep(int sequenceIndex, int entry, float step) {
    SpriteSequence* sequence = sequenceAt(sequenceIndex);
    // The range is that of the steps, not the frames: a frame without a step entry does not get
    // one here.
    if (sequence == nullptr || !inRange(entry, sequence->steps.size())) return;
    sequence->steps[static_cast<std::size_t>(entry)] = step;
}

float Sprite::getSequenceStep(int sequenceIndex, int entry) const {
    if (!inRange(sequenceIndex, sequences_.size())) return 0.0f;
    const std::vector<float>& steps = sequences_[static_cast<std::size_t>(sequenceIndex)].steps;
    return inRange(entry, steps.size()) ? steps[static_cast<std::size_t>(entry)] : 0.0f;
}

void Sprite::setSequenceSteps(int sequenceIndex, float step) {
    SpriteSequence* sequence = sequenceAt(sequenceIndex);
    if (sequence == nullptr) return;
    std::fill(sequence->steps.begin(), sequence->steps.end(), step);
}

void Sprite::removeSequence(int index) {
    if (!inRange(index, sequences_.size())) return;
    sequences_.erase(sequences_.begin() + index);
    sequencesChanged();
}

void Sprite::setSequenceName(int index, const String& name) {
    SpriteSequence* sequence = sequenceAt(index);
    if (sequence != nullptr) sequence->name = name;
    // The keys are derived from the names, so a rename must invalidate them or findSequence()
    // would search by the old name.
    sequencesChanged();
}

void Sprite::renameSequence(const String& oldName, const String& newName) {
    // A new name already in use is refused, which keeps a rename from creating two sequences that
    // the lookup cannot tell apart. The lookup ignores case, so a change of case alone finds the
    // sequence itself and does nothing.
    if (findSequence(newName) != -1) return;
    // An old name no sequence has renames nothing.
    setSequenceName(findSequence(oldName), newName);
}

void Sprite::sortSequences() {
    // Equal names keep their relative order. Indices held by callers may mean other sequences
    // afterwards.
    std::stable_sort(sequences_.begin(), sequences_.end(),
                     [](const SpriteSequence& a, const SpriteSequence& b) { return a.name.compare(b.name) < 0; });
    sequencesChanged();
}

// --- animations --------------------------------------------------------------

SpriteAnimation* Sprite::getAnimation(int index) const {
    // The sprite keeps its reference; the caller gets a plain pointer that may be null.
    return inRange(index, animations_.size()) ? animations_[static_cast<std::size_t>(index)].get() : nullptr;
}

String Sprite::getAnimationName(int index) const {
    if (index < 0) index = 0;
    const SpriteAnimation* animation = getAnimation(index);
    if (animation == nullptr || animation->name().empty()) return emptyName();
    return animation->name();
}

int Sprite::findAnimation(const String& name) const {
    for (std::size_t i = 0; i < animations_.size(); ++i) {
        // Entries without an animation are skipped.
        if (animations_[i] && animations_[i]->name().compareNoCase(name) == 0) return static_cast<int>(i);
    }
    return -1;
}

int Sprite::getAnimationFrameCount(int index) const {
    const SpriteAnimation* animation = getAnimation(index);
    return animation != nullptr ? animation->frameCount() : 0;
}

int Sprite::getDirectionCount(int index) const {
    const SpriteAnimation* animation = getAnimation(index);
    // Without a first frame there is nothing to count: one direction, as for no animation.
    if (animation == nullptr || animation->frameCount() == 0) return 1;
    return animation->directionCount();
}

void Sprite::addAnimation(SpriteAnimation* animation) {
    if (animation == nullptr) return;
    animations_.push_back(Ref<SpriteAnimation>::share(animation));
}

void Sprite::setAnimation(SpriteAnimation* animation, std::uint16_t index) {
    if (animation == nullptr || index >= animations_.size()) return;
    animations_[index] = Ref<SpriteAnimation>::share(animation);
}

// Removes the animation together with the sequences that play it and renumbers the rest. Removing
// 2 drops the sequences of animation 2, and those of 3 and 4 then refer to 2 and 3.
void Sprite::removeAnimation(std::uint16_t index) {
    if (index >= animations_.size()) return;
    std::erase_if(sequences_, [index](const SpriteSequence& s) { return s.animation == index; });
    sequencesChanged();
    for (SpriteSequence& sequence : sequences_) {
        // The indices above the gap must follow the erase below, or these sequences would play the
        // wrong animation. The names do not change, so the lookup keys are not affected.
        if (sequence.animation > index) --sequence.animation;
    }
    animations_.erase(animations_.begin() + index);
}

void Sprite::removeUnusedAnimations() {
    // Goes from the back, so a removal shifts just the animations already looked at. As no
    // sequence uses the removed one, no sequence is lost.
    for (std::size_t i = animations_.size(); i-- > 0;) {
        const bool used = std::any_of(sequences_.begin(), sequences_.end(),
                                      [i](const SpriteSequence& s) { return s.animation == i; });
        if (!used) removeAnimation(static_cast<std::uint16_t>(i));
    }
}

void Sprite::setAnimationName(int index, const String& name) {
    // A negative index renames the first animation.
    if (index < 0) index = 0;
    SpriteAnimation* animation = getAnimation(index);
    if (animation != nullptr) animation->setName(name);
}

void Sprite::renameAnimation(const String& oldName, const String& newName) {
    if (findAnimation(newName) != -1) return;
    const int index = findAnimation(oldName);
    // Without this test an unknown old name would rename animation 0.
    if (index != -1) setAnimationName(index, newName);
}

// --- drawing -----------------------------------------------------------------

void Sprite::drawFrame(Image& destination, const Rect* clip, Point position, int animationIndex, int frame,
                       int direction, const SpriteColorRamp ramps[kSpritePartCount]) {
    SpriteAnimation* animation = getAnimation(animationIndex);
    if (animation == nullptr) return;
    SpriteCell* cell = animation->cell(frame, direction);
    if (cell == nullptr) return;
    // Parts are drawn in index order, so a later part covers an earlier one where they overlap.
    for (int k = 0; k < kSpritePartCount; ++k) {
        SpritePart& part = cell->parts[static_cast<std::size_t>(k)];
        if (!part.image) continue;
        // The ramp goes into a copy: the animation's palette is shared by
        // every image of the part and keeps its cached shade tables.
        Ref<Palette> shared = animation->paletteRef(k);
        Ref<Palette> recoloured = shared->copyColors(false);
        // Without ramps the copy keeps the original colours.
        if (ramps != nullptr) applyRamp(*recoloured, ramps[k]);
        // Extents and offsets come from files: a place beyond the int range is nowhere on screen.
        const std::int64_t x = std::int64_t{position.x} + cell->extents.left + part.offset.x;
        // The extents place the cell and the offset places the part inside it: position 200, top 5
        // and offset 15 give 220.
        const std::int64_t y = std::int64_t{position.y} + cell->extents.top + part.offset.y;
        // Leaves before the palette is swapped, so there is nothing to restore on this path.
        if (!fitsInt32(x) || !fitsInt32(y)) continue;
        part.image->setPalette(recoloured);
        part.image->copyTo(destination, Point(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)), nullptr,
                           clip);
        // The image belongs to the animation and is used again by later draws, so it must get its
        // shared palette back or the recolouring would stay.
        part.image->setPalette(shared);
    }
}
