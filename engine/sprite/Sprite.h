#pragma once
// The drawable resource of every map object that is not a tile: animations
// (grids of frames by directions, see SpriteAnimation.h) and named sequences
// saying which animation plays and which frames it shows in which order.
// Stored in "<sprite>" files; the map reads only the frame tables, the render
// devices load an animation's images from the file when they first draw it.

#include <cstdint>
#include <vector>

#include "engine/image/Color.h"
#include "engine/image/Rect.h"
#include "engine/object/Object.h"
#include "engine/object/Ref.h"
#include "engine/sprite/SpriteAnimation.h"
#include "engine/string/String.h"

class BIStream;
class BOStream;
class Image;

/// Which frames an animation shows, in which order, and how far the object
/// moves while each shows.
struct SpriteSequence {
    /// Compared without regard to case.
    String name;
    /// Index into the sprite's animations.
    std::uint16_t animation = 0;
    /// 0 or more: a frame number; negative: a command of the sequence player.
    std::vector<std::int16_t> frames;
    /// One per frame entry, at the same position.
    std::vector<float> steps;
};

/// A recolouring of one part for Sprite::drawFrame: the palette entries first
/// to last (inclusive) become a ramp from one colour to the other.
struct SpriteColorRamp {
    Color from;
    Color to;
    std::int32_t first = 0;
    /// Below first: no ramp.
    std::int32_t last = -1;
};

class Sprite : public Object {
public:
    /// The value every new sprite carries.
    static constexpr std::uint8_t kDefaultValue = 100;
    // Limits on what a "<sprite>" file may declare; sequence and animation
    // indices are 16-bit.
    static constexpr std::uint32_t kMaxSequences = 65536;
    static constexpr std::uint32_t kMaxSequenceEntries = 65536;
    static constexpr std::uint32_t kMaxAnimations = 65536;

    /// Empty name, zero box, foot position and material, value 100, nothing else.
    Sprite();
    ~Sprite() override;

    String className() const override;

    // --- files ---
    /// Replaces the contents with a "<sprite>" file read from the stream's
    /// position, without the frame images. A wrong tag or version, a count the
    /// file cannot hold or a short stream set the stream's fail bit; the
    /// caller tests the stream afterwards.
    void read(BIStream& in);
    /// read, then the images of every animation in order.
    void readWithImages(BIStream& in);
    /// Writes the whole sprite, images included; every animation's image
    /// offset becomes the position of its "<spranim_img>" record.
    void write(BOStream& out);
    /// Releases every animation and drops every sequence.
    void clear();

    // --- sequences ---
    /// The first sequence with the name (letter case aside); -1 for an empty name or none.
    int findSequence(const String& name) const;
    bool hasSequence(const String& name) const { return findSequence(name) != -1; }
    /// The sequence, or an empty one when the index is not below the count.
    const SpriteSequence& getSequence(std::uint16_t index) const;
    int getSequenceCount() const { return static_cast<int>(sequences_.size()); }
    /// The name, or "empty" when it is empty or the index is out of range (a negative index counts as 0).
    String getSequenceName(int index) const;
    /// The animation index; -1 when the index is out of range.
    int getSequenceAnimation(int index) const;
    /// The number of frame entries; -1 when the index is out of range.
    int getSequenceFrameCount(int index) const;
    /// The frame entry; -1 when either index is out of range.
    int getSequenceFrame(int sequence, int entry) const;

    // --- animations ---
    int getAnimationCount() const { return static_cast<int>(animations_.size()); }
    /// The name, or "empty" when it is empty or the index is out of range (a negative index counts as 0).
    String getAnimationName(int index) const;
    /// The first animation with the name (letter case aside), or -1.
    int findAnimation(const String& name) const;
    bool hasAnimation(const String& name) const { return findAnimation(name) != -1; }
    /// 0 when the index is out of range.
    int getAnimationFrameCount(int index) const;
    /// The cell count of the animation's first frame; 1 when the index is out
    /// of range or the animation has no frames.
    int getDirectionCount(int index) const;
    /// The animation, or null when the index is out of range.
    SpriteAnimation* getAnimation(int index) const;
    const std::vector<Ref<SpriteAnimation>>& animations() const { return animations_; }

    // --- editing ---
    /// Finds the sequence by name or appends one with the name and animation;
    /// overwrites the entry at the index, or appends it with a step of 0.
    void setSequenceFrame(int entry, std::int16_t frame, std::uint16_t animation, const String& name);
    /// Inserts the entry with a step of 0 (an index at the end appends).
    void insertSequenceFrame(int sequence, int entry, std::int16_t frame);
    void removeSequenceFrame(int sequence, int entry);
    void setSequenceStep(int sequence, int entry, float step);
    /// 0 when either index is out of range.
    float getSequenceStep(int sequence, int entry) const;
    /// Sets every step of the sequence.
    void setSequenceSteps(int sequence, float step);
    void removeSequence(int index);
    void setSequenceName(int index, const String& name);
    /// Renames the sequence found under the old name, unless some sequence
    /// already has the new name or none has the old one.
    void renameSequence(const String& oldName, const String& newName);
    /// By name, case-sensitive; equal names keep their order.
    void sortSequences();
    /// Appends the animation (retained); null is ignored.
    void addAnimation(SpriteAnimation* animation);
    /// Puts the animation at the index (retained); null or an index out of range is ignored.
    void setAnimation(SpriteAnimation* animation, std::uint16_t index);
    /// Deletes the sequences that play the animation, renumbers those that
    /// play a later one, and removes it.
    void removeAnimation(std::uint16_t index);
    /// Removes every animation that no sequence plays.
    void removeUnusedAnimations();
    /// Renames when the index is below the count (a negative index counts as 0).
    void setAnimationName(int index, const String& name);
    /// Renames the animation found under the old name, unless some animation
    /// already has the new name or none has the old one.
    void renameAnimation(const String& oldName, const String& newName);

    /// Draws one cell's part images at the position plus the cell's top-left
    /// corner plus each part's offset, each part recoloured by its ramp (the
    /// animation's palettes are left as they were).
    void drawFrame(Image& destination, const Rect* clip, Point position, int animation, int frame, int direction,
                   const SpriteColorRamp ramps[kSpritePartCount]);

    // --- the rest ---
    const String& fileName() const { return fileName_; }
    void setFileName(const String& name) { fileName_ = name; }
    /// Extents along x, y (height) and z in map units.
    const std::uint8_t* boundingBox() const { return boundingBox_; }
    void setBoundingBox(std::uint8_t x, std::uint8_t y, std::uint8_t z);
    /// The point of the pictures that stands on the object's position.
    Point footPosition() const { return footPosition_; }
    void setFootPosition(Point foot) { footPosition_ = foot; }
    std::uint16_t material() const { return material_; }
    void setMaterial(std::uint16_t material) { material_ = material; }
    std::uint8_t value() const { return value_; }
    void setValue(std::uint8_t value) { value_ = value; }
    const std::vector<SpriteSequence>& sequences() const { return sequences_; }
    /// Changes with every change of the sequence list or of a name, and no
    /// two sprites share a value: equal stamps mean lookups by name agree.
    std::uint64_t sequenceNamesStamp() const { return sequenceNamesStamp_; }
    /// Appends the sequence as it is (no check of its name or frames).
    void addSequence(SpriteSequence sequence);

private:
    bool readSequence(BIStream& in, SpriteSequence& sequence);
    void writeSequence(BOStream& out, const SpriteSequence& sequence);
    SpriteSequence* sequenceAt(int index);
    /// Every change of the sequence list or of a name calls this.
    void sequencesChanged() {
        sequenceKeysReady_ = false;
        sequenceNamesStamp_ = newNamesStamp();
    }
    static std::uint64_t newNamesStamp();
    void buildSequenceKeys() const;
    int findSequenceInOrder(const String& name) const;

    String fileName_;
    std::uint8_t boundingBox_[3] = {0, 0, 0};
    Point footPosition_;
    std::uint16_t material_ = 0;
    std::uint8_t value_ = kDefaultValue;
    std::vector<Ref<SpriteAnimation>> animations_;
    std::vector<SpriteSequence> sequences_;
    // The sequences by name for findSequence, which every change of an
    // entity's sequence asks: each entry is a key of the folded name (see
    // Sprite.cpp) above the sequence's index, sorted, so equal names sit
    // together in list order. Built on the first lookup after a change.
    mutable std::vector<std::uint64_t> sequenceKeys_;
    mutable bool sequenceKeysReady_ = false;
    std::uint64_t sequenceNamesStamp_ = newNamesStamp();
};
