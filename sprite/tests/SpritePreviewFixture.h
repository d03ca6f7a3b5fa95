#pragma once
// Sprites the preview and editor tests build in memory: one animation of
// frames by directions without images, and sequences of given entries.

#include <cstdint>
#include <vector>

#include "engine/display/DrawContext.h"
#include "engine/object/Ref.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteAnimation.h"

namespace spritepreview {

/// One animation "walk" of the frames and directions; each sequence plays it.
inline Ref<Sprite> makeSprite(const std::vector<std::vector<std::int16_t>>& sequences, std::int32_t frames = 8,
                              std::int32_t directions = 8) {
    Ref<Sprite> sprite = makeRef<Sprite>();
    Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
    animation->resize(frames, directions);
    animation->setName(String("walk"));
    sprite->addAnimation(animation.get());
    int n = 0;
    for (const std::vector<std::int16_t>& entries : sequences) {
        SpriteSequence sequence;
        String name;
        name.format("seq%d", n++);
        sequence.name = name;
        sequence.frames = entries;
        sequence.steps.assign(entries.size(), 0.0f);
        sprite->addSequence(sequence);
    }
    return sprite;
}

/// What a draw produced, primitive by primitive.
struct DrawnLine {
    Point from;
    Point to;
    Color color;
};

class RecordingContext : public DrawContext {
public:
    using DrawContext::DrawContext;
    void line(Point from, Point to, Color color, const Rect* clip) override {
        lines.push_back({from, to, color});
        DrawContext::line(from, to, color, clip);
    }
    void ellipse(const Rect& r, Color color, bool filled, const Rect* clip) override {
        ellipses.push_back({Point(r.left, r.top), Point(r.right, r.bottom), color});
        DrawContext::ellipse(r, color, filled, clip);
    }
    void drawImage(Image* source, Point at, const Rect* sourceRect, const Rect* clip) override {
        ++images;
        DrawContext::drawImage(source, at, sourceRect, clip);
    }

    std::vector<DrawnLine> lines;
    std::vector<DrawnLine> ellipses;
    int images = 0;
};

}  // namespace spritepreview
