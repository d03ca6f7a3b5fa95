#pragma once
// Images whose pixels live in a DirectDraw surface: the screen images of the
// DirectDraw displays. The pixel pointer and pitch are valid only while the
// image is locked (the surface is locked with it); a scroll is a blit within
// the surface. The image holds one reference on its surface.

#include <memory>

#include "engine/image/Image16.h"
#include "engine/image/Image32.h"
#include "engine/object/Ref.h"
#include "platform/gfx/Gfx.h"

/// Which surface generation an image names itself after.
enum class SurfaceGeneration { DirectDraw3, DirectDraw7 };

/// The lock, unlock and scroll the three image kinds share.
class SurfaceHold {
public:
    explicit SurfaceHold(std::shared_ptr<platform::gfx::Surface> surface) : surface_(std::move(surface)) {}
    const std::shared_ptr<platform::gfx::Surface>& surface() const { return surface_; }

protected:
    bool lockSurface(std::uint8_t*& pixels, std::ptrdiff_t& pitch);
    void unlockSurface(std::uint8_t*& pixels, std::ptrdiff_t& pitch);
    void scrollSurface(const Image& image, Point destination, const Rect* source, const Rect* clip);

private:
    std::shared_ptr<platform::gfx::Surface> surface_;
};

class SurfaceImage16 : public Image16, public SurfaceHold {
public:
    SurfaceImage16(std::shared_ptr<platform::gfx::Surface> surface, const PixelFormat& format,
                   SurfaceGeneration generation);
    ~SurfaceImage16() override;
    String className() const override;
    bool lock() override { return lockSurface(pixels_, pitch_); }
    void unlock() override { unlockSurface(pixels_, pitch_); }
    Image& scroll(Point destination, const Rect* source, const Rect* clip) override;

private:
    SurfaceGeneration generation_;
};

class SurfaceImage32 : public Image32, public SurfaceHold {
public:
    SurfaceImage32(std::shared_ptr<platform::gfx::Surface> surface, SurfaceGeneration generation);
    ~SurfaceImage32() override;
    String className() const override;
    bool lock() override { return lockSurface(pixels_, pitch_); }
    void unlock() override { unlockSurface(pixels_, pitch_); }
    Image& scroll(Point destination, const Rect* source, const Rect* clip) override;

private:
    SurfaceGeneration generation_;
};

class SurfaceImage32Masked : public Image32Masked, public SurfaceHold {
public:
    SurfaceImage32Masked(std::shared_ptr<platform::gfx::Surface> surface, const PixelFormat& format,
                         SurfaceGeneration generation);
    ~SurfaceImage32Masked() override;
    String className() const override;
    bool lock() override { return lockSurface(pixels_, pitch_); }
    void unlock() override { unlockSurface(pixels_, pitch_); }
    Image& scroll(Point destination, const Rect* source, const Rect* clip) override;

private:
    SurfaceGeneration generation_;
};

/// A surface image of the surface's size: 16 bits with its masks, 32 bits
/// (masked unless the masks are the standard ones); null for other depths.
Ref<Image> makeSurfaceImage(const std::shared_ptr<platform::gfx::Surface>& surface, SurfaceGeneration generation);
