#pragma once
// The clipped surface a window paints into: a clip region in the context's
// own coordinates, an origin that maps them to the target image, and the
// target. Every primitive is clipped to each clip rectangle in turn and
// forwarded to the target image's own operation.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/image/Color.h"
#include "engine/image/Rect.h"
#include "engine/window/Region.h"

class Font;
class Image;
class String;

class DrawContext {
public:
    /// A context over the target (not retained) with a copy of the region.
    DrawContext(Image* target, const Region& clip, Point origin);
    /// A context at origin (0, 0) clipped to one rectangle.
    DrawContext(Image* target, const Rect& clip);
    DrawContext(const DrawContext& other) = default;
    DrawContext& operator=(const DrawContext& other) = delete;
    /// Derived contexts are deleted through this base.
    virtual ~DrawContext() = default;

    /// Becomes a copy of the other context's clip region, origin and target.
    virtual void assign(const DrawContext& other);
    /// A context for a child at the offset: clip moved by minus the offset,
    /// origin plus the offset, same target.
    virtual std::unique_ptr<DrawContext> createOffset(Point offset) const;
    virtual std::unique_ptr<DrawContext> clone() const;

    /// The target's pixel through the first clip rectangle holding the
    /// point; opaque black when none does.
    virtual Color getPixel(Point p) const;
    /// Writes once, through the first clip rectangle holding the point.
    virtual void setPixel(Point p, Color color, const Rect* clip);
    /// Nothing without a font.
    virtual void drawText(Point at, Font* font, const String& text, const Rect* clip);
    virtual void line(Point from, Point to, Color color, const Rect* clip);
    /// The ellipse inscribed in the rectangle.
    virtual void ellipse(const Rect& r, Color color, bool filled, const Rect* clip);
    /// A rectangle with quarter-ellipse corners of the given radii.
    virtual void ellipse(const Rect& r, Point radii, Color color, bool filled, const Rect* clip);
    /// Mode 0 draws the outline, any other mode fills.
    virtual void rect(const Rect& r, Color color, int mode, const Rect* clip);
    /// Copies sourceRect of the source (all of it when null) to the point.
    virtual void drawImage(Image* source, Point at, const Rect* sourceRect, const Rect* clip);
    virtual void drawImageDithered(Image* source, Point at, const Rect* sourceRect, const Rect* clip);
    /// Covers the area with copies of the source, the pattern anchored to
    /// the target's top-left corner rather than to the context.
    virtual void tile(Image* source, const Rect& area);
    /// Fills the convex polygon (clockwise on screen).
    virtual void polygon(const std::vector<Point>& points, Color color, const Rect* clip);
    /// The target's area in context coordinates.
    virtual Rect getBounds() const;

    const Region& clipRegion() const { return clip_; }
    Region& clipRegion() { return clip_; }
    Point origin() const { return origin_; }
    Image* target() const { return target_; }

    /// Whether any clip rectangle overlaps r (context coordinates).
    bool intersectsRect(const Rect& r) const { return clip_.intersectsRect(r); }

protected:
    /// A clip rectangle in target coordinates, cut by the optional clip
    /// (context coordinates); empty when nothing is to be drawn.
    Rect targetClip(const Rect& clipRect, const Rect* clip) const;
    Point toTarget(Point p) const { return Point(p.x + origin_.x, p.y + origin_.y); }
    Rect toTarget(const Rect& r) const {
        return Rect(r.left + origin_.x, r.top + origin_.y, r.right + origin_.x, r.bottom + origin_.y);
    }

private:
    Region clip_;
    Point origin_;
    Image* target_;
};
