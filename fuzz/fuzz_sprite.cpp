// "<sprite>" files from outside bytes: the frame tables alone, then with the
// images; every lookup over what was read, a few cells drawn; written back,
// read again and written again, which must give the same bytes. The preview
// box steps through every sequence read, which must end for any entries.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/image/Image32.h"
#include "engine/object/Ref.h"
#include "engine/sprite/Sprite.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzInput.h"
#include "sprite/WSpriteBox.h"

namespace {

// A budget shared by all animations of one sprite, so a file with huge frame counts cannot make
// the run slow.
constexpr int kCellsDrawn = 8;

String written(Sprite& sprite) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    sprite.write(out);
    if (out.failed()) __builtin_trap();
    return file->text();
}

// Runs each index from -1 to the count itself, so both the value below the range and the one past
// its end are asked for. In getSequence the -1 arrives as 65535.
void lookups(const Sprite& sprite) {
    for (int i = -1; i <= sprite.getSequenceCount(); ++i) {
        (void)sprite.getSequence(static_cast<std::uint16_t>(i));
        (void)sprite.getSequenceName(i);
        (void)sprite.getSequenceAnimation(i);
        const int frames = sprite.getSequenceFrameCount(i);
        // With 2 frames e runs from -1 to 2, one past the end; with 100 it stops at 4, which keeps
        // long sequences cheap.
        for (int e = -1; e <= std::min(frames, 4); ++e) (void)sprite.getSequenceFrame(i, e);
        (void)sprite.findSequence(sprite.getSequenceName(i));
    }
    for (int i = -1; i <= sprite.getAnimationCount(); ++i) {
        (void)sprite.getAnimationName(i);
        (void)sprite.getAnimationFrameCount(i);
        (void)sprite.getDirectionCount(i);
    }
}

void draw(Sprite& sprite) {
    Image32 target(Point(48, 32));
    int drawn = 0;
    for (int a = 0; a < sprite.getAnimationCount() && drawn < kCellsDrawn; ++a) {
        const int frames = sprite.getAnimationFrameCount(a);
        for (int f = 0; f < frames && drawn < kCellsDrawn; ++f) {
            SpriteColorRamp ramps[kSpritePartCount];
            // The last two values move with the frame: -3 and 250 for frame 0, 3 and 256 for frame
            // 6, so they fall on both sides of 0 and 255.
            ramps[1] = SpriteColorRamp{Color::red, Color::blue, f - 3, f + 250};
            sprite.drawFrame(target, nullptr, Point(24 - f, 16), a, f, 0, ramps);
            ++drawn;
        }
    }
}

constexpr int kPreviewSteps = 12;

// Settings follow from the sequence index: -1 gives loop on and direction 7, 8 gives loop off and
// direction 0. The calls to advanceFrame are bounded, so only a call that does not return could
// hang here.
void preview(Sprite& sprite) {
    WSpriteBox box(nullptr, Rect(0, 0, 64, 64), false);
    box.setSprite(&sprite);
    for (int s = -1; s <= sprite.getSequenceCount(); ++s) {
        box.setSequence(s);
        box.setFrame(box.findFirstFrame(s));
        box.loop = (s & 1) != 0;
        box.direction = s & 7;
        for (int step = 0; step < kPreviewSteps; ++step) box.advanceFrame();
        box.recomputeGroundOffset();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();

    auto file = makeRef<RamFile>();
    file->openReadOnly(data, static_cast<std::int32_t>(size));
    {
        // This read's outcome is not checked: the lookups must hold even for tables left by a
        // failed read.
        BIStream in(true, file.get());
        auto tables = makeRef<Sprite>();
        tables->read(in);
        lookups(*tables);
    }
    // The first stream moved the position of the same file, so the full read has to start over.
    file->seek(0);
    BIStream in(true, file.get());
    auto sprite = makeRef<Sprite>();
    sprite->readWithImages(in);
    if (in.failed()) return 0;
    lookups(*sprite);
    draw(*sprite);
    preview(*sprite);

    const String once = written(*sprite);
    auto again = makeRef<RamFile>();
    again->openReadOnly(once.c_str(), static_cast<std::int32_t>(once.length()));
    BIStream in2(true, again.get());
    auto second = makeRef<Sprite>();
    second->readWithImages(in2);
    if (in2.failed()) __builtin_trap();
    const String twice = written(*second);
    // The two written texts are compared, not the input, which may carry bytes after the sprite.
    // Lengths go first so that memcmp stays inside both.
    if (once.length() != twice.length() || std::memcmp(once.c_str(), twice.c_str(), once.length()) != 0) {
        __builtin_trap();
    }
    return 0;
}
