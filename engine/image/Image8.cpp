/*
 * Stores one byte per pixel, read either as a grey level or as an index into a palette. Both kinds
 * carry the same 8-bit grey format, so an attached palette is what marks a byte as an index, and
 * the grey copyTo relies on that. Without a palette the index kind reads and writes grey levels.
 * Splitting an alpha plane works on several grey images at once, each under its own lock.
 */
#include "engine/image/Image8.h"

#include <algorithm>
#include <cstring>

#include "engine/image/Palette.h"
#include "engine/report/ErrorReporter.h"

// --- Image8Gray --------------------------------------------------------------

Image8Gray::Image8Gray(Point size, PixelStart start) : Image(PixelFormat::gray8(), size) {
    allocatePixels(0, start);
}

Color Image8Gray::getPixel(Point p) const {
    const std::uint8_t v = row(p.y)[p.x];
    return Color(v, v, v, 255);
}

void Image8Gray::setPixel(Point p, Color c) {
    // The weights add up to 256, so a grey colour keeps its level: (256 * 100) >> 8 is 100.
    if (holds(p)) row(p.y)[p.x] = grayLevel(c);
}

Ref<Image> Image8Gray::createCompatible(Point newSize) { return ifAllocated(makeRef<Image8Gray>(newSize)); }

// Tests the stored byte, because getPixel reports alpha 255 for each pixel and the generic search
// would miss the shape of an alpha plane.
Rect Image8Gray::findOptimalCropRect(std::uint8_t threshold) {
    return cropRectAbove(threshold, [this](std::int32_t x, std::int32_t y) { return row(y)[x]; });
}

void Image8Gray::copyTo(Image& destination, Point at, const Rect* source, const Rect* clip) {
    // A destination with a palette needs each level turned into an index, which the generic copy
    // does through setPixel.
    if (destination.format().bitsPerPixel != 8 || destination.palette() != nullptr) {
        Image::copyTo(destination, at, source, clip);
        return;
    }
    copyRows(destination, at, source, clip, 1);
}

// Each layer is checked and then locked before the first byte changes, so an early return leaves
// the planes as they were.
void Image8Gray::splitAlphaLayers(const std::vector<Image8Gray*>& layers) {
    for (Image8Gray* layer : layers) {
        if (layer == nullptr) {
            reportFatal("image/image_8gray", 127, "An alpha image does not exist");
            return;
        }
        if (layer->width() != width_ || layer->height() != height_) {
            reportFatal("image/image_8gray", 132,
                        "One of the alpha images was not the same size as the standard image");
            return;
        }
    }
    ImageLock lock(*this);
    if (!lock) return;
    // ImageLock can be neither copied nor moved, so the growing vector holds pointers to the
    // locks.
    std::vector<std::unique_ptr<ImageLock>> layerLocks;
    for (Image8Gray* layer : layers) {
        layerLocks.push_back(std::make_unique<ImageLock>(*layer));
        if (!*layerLocks.back()) return;
    }

    for (std::int32_t y = 0; y < height_; ++y) {
        for (std::int32_t x = 0; x < width_; ++x) {
            std::uint8_t& standard = row(y)[x];
            if (standard == 0) {
                for (Image8Gray* layer : layers) layer->row(y)[x] = 0;
                continue;
            }
            // The last layer holding full alpha keeps it; those before lose it.
            for (std::size_t i = 0; i < layers.size(); ++i) {
                // Layers 255, 90, 255, 40 end as 0, 0, 255, 40: a layer after the last full one
                // keeps its value.
                if (layers[i]->row(y)[x] != 255) continue;
                for (std::size_t j = 0; j < i; ++j) layers[j]->row(y)[x] = 0;
                standard = 0;
            }
            if (standard == 0 || standard == 255) continue;
            const int b = standard;
            for (Image8Gray* layer : layers) {
                std::uint8_t& v = layer->row(y)[x];
                if (v == 0) continue;
                // With b = 200, a layer value of 100 becomes 78 and this plane keeps 200; a value
                // of 190 becomes 200 and this plane drops to 0. Either way, the layers further on
                // are left alone.
                if (v < b - 20) {
                    v = static_cast<std::uint8_t>((b * v) >> 8);
                } else {
                    v = static_cast<std::uint8_t>(b);
                    standard = 0;
                }
                break;
            }
        }
    }
}

// --- Image8Pal ---------------------------------------------------------------

Image8Pal::Image8Pal(Point size, PixelStart start) : Image(PixelFormat::gray8(), size) {
    allocatePixels(0, start);
}

Color Image8Pal::getPixel(Point p) const {
    const std::uint8_t v = row(p.y)[p.x];
    const Palette* pal = palette_.get();
    if (pal != nullptr && v < pal->size()) return pal->colors()[v];
    return Color(v, v, v, 255);
}

void Image8Pal::setPixel(Point p, Color c) {
    if (!holds(p)) return;
    Palette* pal = palette_.get();
    if (pal == nullptr) {
        row(p.y)[p.x] = Image8Gray::grayLevel(c);
        return;
    }
    int index = pal->findColor(c);
    // A byte holds no index past 255: search the entries it can hold.
    if (index > 255) index = pal->nearestColor(c, 256);
    row(p.y)[p.x] = static_cast<std::uint8_t>(index);
}

Ref<Image> Image8Pal::createCompatible(Point newSize) {
    Ref<Image8Pal> image = ifAllocated(makeRef<Image8Pal>(newSize));
    // The palette is copied, not shared, so the two images can change their colours independently.
    if (image && palette_) image->setPalette(palette_->copyColors(true));
    return image;
}
