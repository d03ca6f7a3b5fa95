/*
 * Builds a SpriteAnimation from PNG files in a fixed chain of steps that load() runs and that
 * stops at the first failure or cancellation. Loading fills segments_, one entry per image, and
 * buildGrid() maps frame, direction and part to indices into that list. The later steps transform
 * each segment in place, from source and alpha to a cropped pair, a paletted image and at last a
 * ZAR, releasing the earlier form once it is used up. A segment that loses its image on the way is
 * passed over by the later steps, so its part is simply absent from the finished cell.
 */
#include "engine/sprite/AnimLoader.h"

#include <algorithm>

#include "engine/file/FileDevice.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/image/Image32.h"
#include "engine/image/Quantize.h"
#include "engine/report/ErrorReporter.h"
#include "engine/status/Status.h"
#include "engine/stream/TIStream.h"

namespace {

const char* const kAnimLoaderSource = "sprite/anim_loader";

/// The field as a decimal integer read through a text stream (so "0012" is
/// 12, not octal); false when no number could be read.
bool readInteger(const String& field, std::int32_t& value) {
    Ref<StringFile> file = makeRef<StringFile>(field);
    TIStream in(true, file.get());
    in.setFlags(Stream::kSkipWhite | Stream::kDecimal);
    in.readInt(value);
    return !in.failed();
}

/// The smallest rectangle holding both.
Rect unite(const Rect& a, const Rect& b) {
    // Both rectangles must be real ones: an empty rectangle would still pull its corner into the
    // result, so buildAnimation() tests for null first.
    return Rect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom));
}

}  // namespace

AnimLoader::AnimLoader() = default;

AnimLoader::~AnimLoader() { clear(); }

void AnimLoader::clear() {
    // The animation name and the counters are not touched here; loadFolder() and loadSingleImage()
    // set the counters themselves.
    grid_.clear();
    segments_.clear();
    for (Ref<Palette>& palette : palettes_) palette.reset();
    animation_.reset();
}

void AnimLoader::resetSegments() {
    segments_.clear();
    // Index 0 stands for "no segment" in the grid.
    segments_.emplace_back();
}

// The pointer goes into segments_ and is good until that vector grows or is cleared. The
// processing steps do neither, so they may hold several at once.
AnimLoader::Segment* AnimLoader::segmentOf(const GridCell& cell, int part) {
    const std::int32_t index = cell[static_cast<std::size_t>(part)];
    // Index 0 is the placeholder, so an empty slot gives null here without a test at the caller.
    if (index <= 0 || static_cast<std::size_t>(index) >= segments_.size()) return nullptr;
    return &segments_[static_cast<std::size_t>(index)];
}

bool AnimLoader::load(const String& path, Status& status, bool singleImage) {
    clear();
    // The counts and segments must be complete before buildGrid(), which takes its size from them.
    if (!(singleImage ? loadSingleImage(path) : loadFolder(path, status))) return false;
    buildGrid();
    // The order matters: overlays are split while the alphas still have their full, equal sizes,
    // and the palettes are computed from the cropped images. After a false result the loader can
    // hold half-processed segments or a partly filled animation, so the result must be checked
    // before animation() is used.
    return extractAlphas(status) && processOverlays(status) && cropImages(status) && calculatePalettes(status) &&
           palettize(status) && generateZARs(status) && buildAnimation(status);
}

// --- loading -----------------------------------------------------------------

bool AnimLoader::loadFolder(const String& path, Status& status) {
    // While files are being read, both counts hold the highest index seen, not a count; the
    // increments at the end turn them into counts.
    directionCount_ = 0;
    frameCount_ = 0;
    runIndex_ = 0;
    // No file can carry direction -1, since negative ones are refused, so the first file starts a
    // new run.
    lastDirection_ = -1;
    lastPartName_ = String();

    String folder;
    // Just the folder part of the path is used, so the path of one file inside it selects the
    // whole folder.
    FileManager::splitPath(path, &folder, nullptr, nullptr);
    FolderListing listing;
    if (!fileManager().getFolder(folder, listing)) return false;
    std::vector<String> files;
    for (std::size_t i = 0; i < listing.size(); ++i) {
        if (listing.infos[i].isFolder()) continue;
        String extension;
        FileManager::splitPath(listing.names[i], nullptr, nullptr, &extension);
        // The case of the extension does not matter, so .PNG files are taken as well.
        if (extension.compareNoCase(String("png")) == 0) files.push_back(listing.names[i]);
    }
    // Frames of one run must come in order: String order, not the listing's.
    std::stable_sort(files.begin(), files.end(), [](const String& a, const String& b) { return a.compare(b) < 0; });

    status.setText(String("Loading images"));
    resetSegments();
    const auto total = static_cast<std::int32_t>(files.size());
    for (std::int32_t i = 0; i < total; ++i) {
        // One bad file fails the whole import; it is not skipped, because a gap would shift the
        // later frames of its run.
        if (!loadSegment(FileManager::makePath(folder, files[static_cast<std::size_t>(i)], String()))) {
            reportWarning(kAnimLoaderSource, __LINE__, "error loading segment");
            return false;
        }
        status.setProgress(i + 1, total);
        if (status.isCancelled()) return false;
    }
    // Highest index to count: directions 0 to 7 leave 7 here and become 8. A folder without PNG
    // files ends with one frame and one direction, whose cell stays empty.
    ++directionCount_;
    ++frameCount_;
    return true;
}

// Returns null after a warning when the file cannot be used, so callers need not report it again.
Ref<Image> AnimLoader::loadImage32(const String& path) {
    Ref<Image> image = imageFormatManager().loadImage(path);
    // The later steps split the alpha out of the image in place, which only
    // the standard 32-bit kind can do.
    if (!image || !image->format().isStandard32() || dynamic_cast<Image32*>(image.get()) == nullptr) {
        reportWarning(kAnimLoaderSource, __LINE__, "could not open file %s", path.c_str());
        return Ref<Image>();
    }
    return image;
}

bool AnimLoader::loadSegment(const String& path) {
    String name;
    FileManager::splitPath(path, nullptr, &name, nullptr);
    std::vector<String> fields;
    name.split(String("_"), fields);
    // Exactly four fields are needed, so an underscore inside the animation or part name makes
    // five and the file is refused.
    if (fields.size() != 4) {
        reportWarning(kAnimLoaderSource, __LINE__,
                      "too many substrings, animation png does not comply with naming standard");
        return false;
    }
    std::int32_t direction = 0;
    if (!readInteger(fields[2], direction)) {
        reportWarning(kAnimLoaderSource, __LINE__,
                      "could not extract rotation, animation png does not comply with naming standard");
        return false;
    }
    // The direction sizes the grid: a negative or huge one is refused.
    if (direction < 0 || direction > kMaxDirection) {
        reportWarning(kAnimLoaderSource, __LINE__,
                      "rotation %d out of range, animation png does not comply with naming standard",
                      static_cast<int>(direction));
        return false;
    }
    // The number is checked for being readable but not used further: the frame index comes from
    // the position in the run, so files numbered 0001, 0005 and 0009 become frames 0, 1 and 2.
    std::int32_t frameNumber = 0;
    if (!readInteger(fields[3], frameNumber)) {
        reportWarning(kAnimLoaderSource, __LINE__,
                      "could not extract frame, animation png does not comply with naming standard");
        return false;
    }

    const String& partName = fields[1];
    // A file continues the run when both direction and part equal those of the file before it, and
    // otherwise starts again at 0. For example base_0_0001, base_0_0002, base_1_0001 give 0, 1, 0.
    // This relies on the sorted order set up in loadFolder().
    runIndex_ = direction == lastDirection_ && partName == lastPartName_ ? runIndex_ + 1 : 0;
    lastDirection_ = direction;
    lastPartName_ = partName;
    if (runIndex_ >= kMaxFrames) {
        reportWarning(kAnimLoaderSource, __LINE__, "too many frames in one direction, more than %d",
                      static_cast<int>(kMaxFrames));
        return false;
    }
    // The first file in sort order names the animation when no name is set yet; the first field of
    // later files is not compared with it.
    if (animationName_.empty()) animationName_ = fields[0];
    directionCount_ = std::max(directionCount_, direction);
    frameCount_ = std::max(frameCount_, runIndex_);

    Ref<Image> image = loadImage32(path);
    if (!image) return false;
    segments_.emplace_back();
    const int part = spritePartIndex(partName);
    if (part == -1) {
        reportWarning(kAnimLoaderSource, __LINE__, "Invalid segment name %s", partName.c_str());
        return false;
    }
    Segment& segment = segments_.back();
    segment.source = std::move(image);
    segment.part = static_cast<std::uint8_t>(part);
    // The checks above keep the run index below 4096 and the direction at 255 or less, so neither
    // cast to 16 bits loses anything.
    segment.frame = static_cast<std::uint16_t>(runIndex_);
    segment.direction = static_cast<std::uint16_t>(direction);
    return true;
}

bool AnimLoader::loadSingleImage(const String& path) {
    if (animationName_.empty()) FileManager::splitPath(path, nullptr, &animationName_, nullptr);
    resetSegments();
    Ref<Image> image = loadImage32(path);
    if (!image) return false;
    // The defaults of a new segment, part 0, frame 0 and direction 0, put the image into the base
    // slot of the single cell.
    Segment& segment = segments_.emplace_back();
    segment.source = std::move(image);
    directionCount_ = 1;
    frameCount_ = 1;
    lastDirection_ = 0;
    return true;
}

// --- processing --------------------------------------------------------------

void AnimLoader::buildGrid() {
    // The outer vector is indexed by frame and the inner one by direction. GridCell{} zeroes the
    // indices, so each slot starts as "no segment".
    grid_.assign(static_cast<std::size_t>(std::max(frameCount_, 0)),
                 std::vector<GridCell>(static_cast<std::size_t>(std::max(directionCount_, 0)), GridCell{}));
    // Starts at 1 to pass over the placeholder, whose index means an empty slot.
    for (std::size_t i = 1; i < segments_.size(); ++i) {
        const Segment& segment = segments_[i];
        if (!segment.source || segment.frame >= grid_.size() || segment.direction >= grid_[segment.frame].size()) {
            continue;
        }
        // Two images can meet in one slot when the same direction and part occur in two separate
        // runs, because each run counts from 0. The loser stays in segments_ and is still
        // processed, but no cell refers to it.
        std::int32_t& slot = grid_[segment.frame][segment.direction][segment.part];
        // The first image for a slot wins.
        if (slot == 0) slot = static_cast<std::int32_t>(i);
    }
}

bool AnimLoader::extractAlphas(Status& status) {
    status.setText(String("Extracting Alpha Channels"));
    const auto total = static_cast<std::int32_t>(segments_.size());
    for (std::int32_t i = 0; i < total; ++i) {
        Segment& segment = segments_[static_cast<std::size_t>(i)];
        if (segment.source) {
            auto* image = dynamic_cast<Image32*>(segment.source.get());
            // Extraction changes the source in place and hands its alpha over as a separate 8-bit
            // image; from here on the two are cropped and encoded as a pair.
            segment.alpha = image != nullptr ? image->extractAlpha() : Ref<Image8Gray>();
            if (!segment.alpha) {
                reportWarning(kAnimLoaderSource, __LINE__, "error creating alpha channel");
                return false;
            }
        }
        status.setProgress(i + 1, total);
        if (status.isCancelled()) return false;
    }
    return true;
}

bool AnimLoader::processOverlays(Status& status) {
    status.setText(String("Processing Overlays"));
    // Each frame has the same number of directions, so the first row gives the width of the grid.
    const auto directions = static_cast<std::int32_t>(grid_.empty() ? 0 : grid_.front().size());
    const std::int32_t total = static_cast<std::int32_t>(grid_.size()) * directions;
    std::int32_t done = 0;
    for (std::vector<GridCell>& frame : grid_) {
        for (const GridCell& cell : frame) {
            // Part 0 is the base that the other parts overlap. A cell without it is left as it is,
            // since there is nothing to split the layers against.
            Segment* base = segmentOf(cell, 0);
            if (base != nullptr && base->alpha) {
                std::vector<Image8Gray*> layers;
                for (int k = 1; k < kSpritePartCount; ++k) {
                    Segment* layer = segmentOf(cell, k);
                    if (layer == nullptr || !layer->alpha) continue;
                    // Layers of another size would be a fatal error in the
                    // split: a bad folder fails the import instead.
                    if (layer->alpha->size() != base->alpha->size()) {
                        reportWarning(kAnimLoaderSource, __LINE__,
                                      "overlay images of frame %d direction %d differ in size",
                                      static_cast<int>(base->frame), static_cast<int>(base->direction));
                        return false;
                    }
                    layers.push_back(layer->alpha.get());
                }
                // Each segment sits in at most one slot, so no alpha is split twice.
                if (!layers.empty()) base->alpha->splitAlphaLayers(layers);
            }
            status.setProgress(++done, total);
            if (status.isCancelled()) return false;
        }
    }
    return true;
}

bool AnimLoader::cropImages(Status& status) {
    status.setText(String("Cropping Images"));
    const auto total = static_cast<std::int32_t>(segments_.size());
    for (std::int32_t i = 0; i < total; ++i) {
        Segment& segment = segments_[static_cast<std::size_t>(i)];
        if (segment.source) {
            if (!segment.alpha) {
                segment.source.reset();
            } else {
                // The rectangle comes from the alpha, not the colours, and cuts both images alike,
                // so they keep matching pixel for pixel.
                const Rect crop = segment.alpha->findOptimalCropRect(kCropThreshold);
                Ref<Image> cropped = segment.source->createCropped(crop);
                if (cropped && cropped->format().isStandard32()) {
                    segment.source = std::move(cropped);
                    // The corner is kept because the cropped image no longer knows where it lay in
                    // the frame; buildAnimation() needs it to place the part.
                    segment.cropX = crop.left;
                    segment.cropY = crop.top;
                    Ref<Image> alpha = segment.alpha->createCropped(crop);
                    auto* gray = dynamic_cast<Image8Gray*>(alpha.get());
                    if (gray != nullptr && gray->format().bitsPerPixel == 8) {
                        segment.alpha = Ref<Image8Gray>::share(gray);
                    } else {
                        // Source and alpha are dropped together, so the later steps never meet a
                        // colour image without its mask.
                        segment.source.reset();
                        segment.alpha.reset();
                    }
                } else {
                    segment.source.reset();
                    segment.alpha.reset();
                }
            }
        }
        status.setProgress(i + 1, total);
        if (status.isCancelled()) return false;
    }
    return true;
}

bool AnimLoader::calculatePalettes(Status& status) {
    status.setText(String("Calculating Palettes"));
    // One palette serves all frames and directions of a part, so colours do not jump between
    // frames.
    for (int k = 0; k < kSpritePartCount; ++k) {
        std::vector<Image*> images;
        bool any = false;
        // The placeholder must be left out: its part is 0 by default and would make the base part
        // look present. The loop runs over segments, not the grid, so images that lost their slot
        // also count.
        for (std::size_t i = 1; i < segments_.size(); ++i) {
            if (segments_[i].part != k) continue;
            any = true;
            // The pointer can be null here for a segment whose image was dropped while cropping.
            images.push_back(segments_[i].source.get());
        }
        if (any) {
            Quantizer quantizer;
            palettes_[static_cast<std::size_t>(k)] =
                quantizer.generatePaletteForImages(images, Quantizer::kMaxColors).copyColors(false);
        }
        status.setProgress(k + 1, kSpritePartCount);
        if (status.isCancelled()) return false;
    }
    return true;
}

bool AnimLoader::palettize(Status& status) {
    status.setText(String("Palettizing and Dithering"));
    const auto total = static_cast<std::int32_t>(segments_.size());
    for (std::int32_t i = 0; i < total; ++i) {
        Segment& segment = segments_[static_cast<std::size_t>(i)];
        const Ref<Palette>& palette = palettes_[segment.part];
        if (segment.source && palette) {
            segment.paletted = segment.source->createImage8Pal(*palette, true);
            // The 32-bit image is not needed after this; releasing it at once keeps down the
            // memory held for long animations.
            segment.source.reset();
        }
        status.setProgress(i + 1, total);
        if (status.isCancelled()) return false;
    }
    return true;
}

bool AnimLoader::generateZARs(Status& status) {
    status.setText(String("Generating ZAR's"));
    const auto total = static_cast<std::int32_t>(segments_.size());
    for (std::int32_t i = 0; i < total; ++i) {
        Segment& segment = segments_[static_cast<std::size_t>(i)];
        if (segment.paletted && segment.alpha) {
            segment.zar = makeRef<ImageZAR>(*segment.paletted, *segment.alpha, false);
            // This is the loader's own palette for the part; buildAnimation() replaces it with the
            // animation's.
            segment.zar->setPalette(palettes_[segment.part]);
            segment.paletted.reset();
        }
        status.setProgress(i + 1, total);
        if (status.isCancelled()) return false;
    }
    return true;
}

bool AnimLoader::buildAnimation(Status& status) {
    status.setText(String("Generating ZAR's"));
    animation_ = makeRef<SpriteAnimation>();
    animation_->setName(animationName_);
    for (int k = 0; k < kSpritePartCount; ++k) {
        const Ref<Palette>& palette = palettes_[static_cast<std::size_t>(k)];
        if (palette) {
            // Copies the colours into the animation's own palette, so the animation does not
            // depend on the loader's palette objects.
            animation_->palette(k).colors() = palette->colors();
        } else {
            animation_->resetPalette(k);
        }
    }
    const auto frames = static_cast<std::int32_t>(grid_.size());
    const auto directions = static_cast<std::int32_t>(grid_.empty() ? 0 : grid_.front().size());
    animation_->resize(frames, directions);

    const std::int32_t total = frames * directions;
    std::int32_t done = 0;
    for (std::int32_t f = 0; f < frames; ++f) {
        for (std::int32_t d = 0; d < directions; ++d) {
            const GridCell& slots = grid_[static_cast<std::size_t>(f)][static_cast<std::size_t>(d)];
            SpriteCell& cell = *animation_->cell(f, d);
            Rect extents;
            for (int k = 0; k < kSpritePartCount; ++k) {
                Segment* segment = segmentOf(slots, k);
                if (segment == nullptr || !segment->zar) continue;
                SpritePart& part = cell.parts[static_cast<std::size_t>(k)];
                part.image = segment->zar;
                // All images of a part share the animation's palette object, so a change to that
                // palette shows in each of them.
                part.image->setPalette(animation_->paletteRef(k));
                // For now the offset is in coordinates of the full source image; the loop below
                // makes it relative to the extents.
                part.offset = Point(segment->cropX, segment->cropY);
                const Rect placed(segment->cropX, segment->cropY, segment->cropX + part.image->width(),
                                  segment->cropY + part.image->height());
                // The first placed part is taken as it is, since joining it with the empty start
                // rectangle would be wrong. Example: a base of 30x40 cropped at (10,20) and a head
                // of 10x12 cropped at (15,5) give (10,5,40,60).
                if (!placed.isNull()) extents = extents.isNull() ? placed : unite(extents, placed);
            }
            // This needs its own pass, because the extents are final only after the last part. In
            // the example the base offset becomes (0,15) and the head offset (5,0).
            for (SpritePart& part : cell.parts) {
                if (!part.image) continue;
                part.offset.x -= extents.left;
                part.offset.y -= extents.top;
            }
            cell.extents = extents;
            status.setProgress(++done, total);
            if (status.isCancelled()) return false;
        }
    }
    return true;
}
