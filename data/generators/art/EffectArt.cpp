// The impact effects: blood spurts of three strengths, sparks off machines,
// pools under bodies and trails of drops. Blood is drawn in greys: the
// effects tint it with the bleeder's colour.

#include "ArtCanvas.h"
#include "SkirmishArt.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteAnimation.h"

namespace skirmishart {

namespace {

// The values are palette indices, so their order must match the entries of bloodPalette and
// sparkPalette. They start at 1 because index 0 is the fully transparent entry.
enum Shade : std::uint8_t { Light = 1, Middle, Dark };

Ref<Palette> bloodPalette() {
    return paletteOf({Color(0, 0, 0, 0), rgb(255, 255, 255), rgb(205, 205, 205), rgb(150, 150, 150)});
}

// Uses the same slots as bloodPalette, brightest first, so burstFrame draws sparks and blood with
// the same Shade values and only the palette differs.
Ref<Palette> sparkPalette() {
    return paletteOf({Color(0, 0, 0, 0), rgb(255, 255, 220), rgb(255, 210, 70), rgb(230, 120, 30)});
}

/// A filled ellipse: a disc lying on the ground seen from the view's slant.
void ellipse(Canvas& canvas, float cx, float cy, float rx, float ry, std::uint8_t colour) {
    // Both radii are divisors below, so an empty ellipse has to leave here.
    if (rx <= 0.0f || ry <= 0.0f) return;
    for (auto y = static_cast<std::int32_t>(std::floor(cy - ry)); y <= static_cast<std::int32_t>(std::ceil(cy + ry));
         ++y) {
        for (auto x = static_cast<std::int32_t>(std::floor(cx - rx));
             x <= static_cast<std::int32_t>(std::ceil(cx + rx)); ++x) {
            // Pixel centres are tested, scaled so that the ellipse becomes a unit circle. A very
            // small ellipse can therefore fall between centres and paint nothing.
            const float dx = (static_cast<float>(x) + 0.5f - cx) / rx;
            const float dy = (static_cast<float>(y) + 0.5f - cy) / ry;
            if (dx * dx + dy * dy <= 1.0f) canvas.set(x, y, colour);
        }
    }
}

/// One sequence of an effect: its name and its pictures in order.
struct EffectSequence {
    const char* name;
    std::vector<Canvas> frames;
};

/// A sprite of one direction whose every sequence plays its own animation once.
std::string effectSprite(const std::vector<EffectSequence>& sequences, const Ref<Palette>& palette, Point foot) {
    // Each entry becomes one animation plus one sequence that refers to it by index, so both must
    // be added in the same pass and in the same order.
    Ref<Sprite> sprite = makeRef<Sprite>();
    sprite->setBoundingBox(4, 2, 4);
    sprite->setFootPosition(foot);
    for (std::size_t s = 0; s < sequences.size(); ++s) {
        const EffectSequence& wanted = sequences[s];
        Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
        animation->setName(String(wanted.name));
        animation->resize(static_cast<std::int32_t>(wanted.frames.size()), 1);
        // The colours go into the animation's own palette, and each cell's image is then built on
        // that palette through paletteRef(0).
        animation->palette(0).colors() = palette->colors();
        SpriteSequence sequence;
        sequence.name = String(wanted.name);
        sequence.animation = static_cast<std::uint16_t>(s);
        for (std::int32_t f = 0; f < animation->frameCount(); ++f) {
            const Canvas& picture = wanted.frames[static_cast<std::size_t>(f)];
            SpriteCell* cell = animation->cell(f, 0);
            cell->extents = Rect(0, 0, picture.width(), picture.height());
            cell->parts[0].image = picture.image(animation->paletteRef(0));
            sequence.frames.push_back(static_cast<std::int16_t>(f));
        }
        // Sized from the frames just pushed, so this has to follow the loop: one zero step for
        // each frame.
        sequence.steps.assign(sequence.frames.size(), 0.0f);
        sprite->addAnimation(animation.get());
        sprite->addSequence(sequence);
    }
    return spriteText(*sprite);
}

// ---- Spurts and sparks: drops thrown out from the wound and falling ------------------------

constexpr std::int32_t kBurstSide = 48;
// Half of kBurstSide. It is both the point the drops fly from and the sprite's foot, so the burst
// opens exactly at the foot position.
constexpr std::int32_t kBurstCentre = 24;
constexpr std::int32_t kBurstFrames = 5;

/// A frame of drops flying out; strength scales their number and reach, the seed their paths.
Canvas burstFrame(std::int32_t frame, float strength, std::uint32_t seed) {
    Canvas canvas(kBurstSide, kBurstSide);
    // Runs from 0.2 to 1.0, so the drops have already left the centre in the first frame.
    const float t = static_cast<float>(frame + 1) / static_cast<float>(kBurstFrames);
    // Truncated to a whole number: strength 1.0 gives 6 drops, 1.2 gives 7 and 2.0 gives 12.
    const auto drops = static_cast<std::int32_t>(6.0f * strength);
    for (std::int32_t d = 0; d < drops; ++d) {
        // The frame is left out of the hash, so a drop keeps its angle and speed from frame to
        // frame and the pictures join into one flight.
        const std::uint32_t h = hash(d, 3, seed);
        const float angle = static_cast<float>(h % 360u) * kTwoPi / 360.0f;
        // The base speed is 6 to 13. At strength 2.0 the fastest drop travels 13 * 2.0 * 0.8 =
        // 20.8 pixels, still inside the 24 on either side of the centre; a much greater strength
        // would be clipped by the canvas.
        const float speed = (6.0f + static_cast<float>(h / 360u % 8u)) * strength * 0.8f;
        const float x = kBurstCentre + std::cos(angle) * speed * t;
        // Thrown up, then falling.
        const float y = kBurstCentre - std::sin(angle) * speed * t * 0.6f + 9.0f * t * t;
        // Drops shrink as they fly: at strength 1.0 the radius goes from 1.54 in the first frame
        // to 0.66 in the last.
        const float radius = std::max(0.6f, (1.6f - t) * (0.8f + strength * 0.3f));
        canvas.disc(x, y, radius, frame < 2 ? Light : (frame < 4 ? Middle : Dark));
    }
    if (frame < 2) canvas.disc(kBurstCentre, kBurstCentre, 1.5f * strength, Light);
    return canvas;
}

// The two sequences use seeds 11 and 18 and so scatter differently. The seeds don't depend on
// strength, so a stronger burst repeats the same angles with more drops and a longer reach.
std::vector<EffectSequence> burst(float strength) {
    std::vector<EffectSequence> sequences = {{"default", {}}, {"burst2", {}}};
    for (std::size_t s = 0; s < sequences.size(); ++s) {
        for (std::int32_t f = 0; f < kBurstFrames; ++f)
            sequences[s].frames.push_back(burstFrame(f, strength, 11u + static_cast<std::uint32_t>(s) * 7u));
    }
    return sequences;
}

// ---- Pools and trails on the ground --------------------------------------------------------

constexpr std::int32_t kPoolWidth = 64;
constexpr std::int32_t kPoolHeight = 32;
constexpr std::int32_t kPoolFrames = 8;
constexpr std::int32_t kTrailFrames = 8;

/// A pool grown to a share of its size: a middle and lobes around it.
Canvas poolFrame(std::int32_t frame, std::uint32_t seed) {
    Canvas canvas(kPoolWidth, kPoolHeight);
    // Grows from 1/8 to 1. Every offset and radius below is multiplied by it, so the pool spreads
    // from its middle without changing shape.
    const float grown = static_cast<float>(frame + 1) / static_cast<float>(kPoolFrames);
    const float cx = kPoolWidth / 2.0f;
    const float cy = kPoolHeight / 2.0f;
    for (std::int32_t lobe = 0; lobe < 6; ++lobe) {
        const std::uint32_t h = hash(lobe, 5, seed);
        const float angle = static_cast<float>(h % 360u) * kTwoPi / 360.0f;
        // At full size a lobe reaches at most 13 out with a radius of 8, so 21 pixels sideways and
        // 10.5 up or down, which fits the 64 by 32 canvas.
        const float reach = (5.0f + static_cast<float>(h / 360u % 9u)) * grown;
        const float radius = (4.0f + static_cast<float>(h / 4096u % 5u)) * grown;
        ellipse(canvas, cx + std::cos(angle) * reach, cy + std::sin(angle) * reach * 0.5f, radius, radius * 0.5f,
                Dark);
    }
    // Painted after the lobes because later ellipses overwrite earlier ones: dark rim, middle
    // tone, then highlight.
    ellipse(canvas, cx, cy, 12.0f * grown, 6.0f * grown, Middle);
    // In the first frame this is only 0.5 by 0.25 and covers no pixel centre, so the highlight
    // first shows in a later frame.
    ellipse(canvas, cx - 2.0f * grown, cy - 1.0f * grown, 4.0f * grown, 2.0f * grown, Light);
    return canvas;
}

/// Drops on the ground, drying and fading frame by frame.
Canvas trailFrame(std::int32_t frame, std::uint32_t seed) {
    Canvas canvas(kPoolWidth, kPoolHeight);
    // Falls from 12 drops to 5 over the eight frames. Positions depend only on the drop's number
    // and the seed, so the highest-numbered drops vanish while the others stay in place.
    const std::int32_t left = 12 - frame;
    for (std::int32_t d = 0; d < left; ++d) {
        const std::uint32_t h = hash(d, 9, seed);
        // The remainder is made signed before 16 is subtracted, since an unsigned subtraction
        // would wrap for values below 16. The offset is -16 to 16 here and -6 to 6 for y.
        const float x = kPoolWidth / 2.0f + static_cast<float>(static_cast<std::int32_t>(h % 33u) - 16);
        const float y = kPoolHeight / 2.0f + static_cast<float>(static_cast<std::int32_t>(h / 33u % 13u) - 6);
        const float radius = 1.0f + static_cast<float>(h / 1024u % 3u) * 0.7f;
        ellipse(canvas, x, y, radius * 1.6f, radius * 0.8f, frame < 3 ? Middle : Dark);
    }
    return canvas;
}

// Builds three variants with seeds 23, 28 and 33. Draw is called with a frame number and a seed,
// and count should be the frame total that the drawing was written for.
template <typename Draw>
std::vector<EffectSequence> grounded(std::int32_t count, Draw draw) {
    std::vector<EffectSequence> sequences = {{"default", {}}, {"second", {}}, {"third", {}}};
    for (std::size_t s = 0; s < sequences.size(); ++s) {
        for (std::int32_t f = 0; f < count; ++f)
            sequences[s].frames.push_back(draw(f, 23u + static_cast<std::uint32_t>(s) * 5u));
    }
    return sequences;
}

}  // namespace

// Each foot is the centre of its canvas, the point around which the frames are drawn, so a change
// to a canvas size must keep the two together.
std::vector<ArtFile> effectArtFiles() {
    const Point burstFoot(kBurstCentre, kBurstCentre);
    const Point groundFoot(kPoolWidth / 2, kPoolHeight / 2);
    return {
        {kBloodSpurting, effectSprite(burst(1.0f), bloodPalette(), burstFoot)},
        {kBloodSpraying, effectSprite(burst(1.5f), bloodPalette(), burstFoot)},
        {kBloodGushing, effectSprite(burst(2.0f), bloodPalette(), burstFoot)},
        {kRobotSparks, effectSprite(burst(1.2f), sparkPalette(), burstFoot)},
        {kBloodPools, effectSprite(grounded(kPoolFrames, poolFrame), bloodPalette(), groundFoot)},
        {kBloodTrails, effectSprite(grounded(kTrailFrames, trailFrame), bloodPalette(), groundFoot)},
    };
}

}  // namespace skirmishart
