#pragma once
// The engine's own image: at most 256 palette colours stored as run-length
// encoded rows, alpha reduced to four run kinds. Every image asked for by name
// becomes one, and sprites, tiles and interface pictures are drawn from it
// through the pixel loops (ZarPixelLoops.h).
//
// Run data: rows top to bottom, no row header. A run is a control byte (kind
// in bits 0-1, length 0..63 in bits 2-7) and its payload: none (transparent),
// n indices (opaque), n index/alpha pairs (translucent), n alphas (shadow).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/image/Image.h"

class BIStream;
class BOStream;
class Image8Gray;
class Image8Pal;
class Image32;
class ZarReadyPixels;
enum class ZarReadyForm : std::uint8_t;

enum class ZarRunKind : std::uint8_t {
    Transparent = 0,
    Opaque = 1,
    Translucent = 2,
    Shadow = 3,
};

class ImageZAR : public Image {
public:
    /// The longest run a control byte holds.
    static constexpr std::int32_t kMaxRunLength = 63;
    /// Row table entry of a row that is missing or invalid: it draws nothing.
    static constexpr std::int32_t kNoRow = -1;
    /// The largest width or height a file may declare.
    static constexpr std::int32_t kMaxSide = 65536;
    /// The largest run data a file may declare.
    static constexpr std::uint32_t kMaxRunDataBytes = 256u * 1024u * 1024u;
    /// The most images readList accepts from a count.
    static constexpr std::uint32_t kMaxListCount = 1u << 20;

    /// Empty: 0 x 0, no palette, no runs (the form that reads itself).
    ImageZAR();
    /// Encodes the image. For 32-bit sources, takeAlphaOut splits the alpha out
    /// of the source in place (extractAlpha), else copies it (createAlpha).
    ImageZAR(Image& source, bool takeAlphaOut);
    /// Encodes a colour image with a separate alpha image; removeAlphaBlack
    /// unpremultiplies a colour image that is not 8-bit before palettizing it.
    ImageZAR(Image& color, Image& alpha, bool removeAlphaBlack);
    ~ImageZAR() override;

    std::size_t memorySize() const override;
    /// The pixel's colour with its run's alpha; transparent pixels, invalid
    /// rows and an image without palette give 0.
    Color getPixel(Point p) const override;
    /// The runs never change after encoding or reading.
    void setPixel(Point p, Color c) override;
    Image& rect(const Rect& r, Color c, bool filled, const Rect* clip) override;
    /// Draws through the pixel loops and the current ZarDrawState.
    void copyTo(Image& destination, Point at, const Rect* source, const Rect* clip) override;
    /// Always succeeds, runs or not.
    bool lock() override;
    void unlock() override;

    /// Reads a "<zar>" record. A wrong tag or version, a size out of range or a
    /// short stream set the stream's fail bit and leave the image unchanged.
    /// Rows whose runs are corrupt are kept as invalid rows (drawn as
    /// transparent) with a warning.
    virtual void read(BIStream& in);
    /// Writes a "<zar>" record, version 4.
    virtual void write(BOStream& out) const;

    static void writeList(BOStream& out, const std::vector<Ref<ImageZAR>>& images);
    /// Reads a count and that many images, adding new empty images to a short list.
    static void readList(BIStream& in, std::vector<Ref<ImageZAR>>& images);

    /// Encoders; each answers false on failure and leaves the image 0 x 0
    /// without runs.
    bool encode(Image& source, bool takeAlphaOut);
    bool encodeWithAlpha(Image& color, Image& alpha, bool removeAlphaBlack);
    /// source8 and alpha8 (may be null) are 8-bit images of the same size.
    bool encodeIndexed(Image& source8, Image* alpha8);

    /// Decodes the rectangle (inside the image) into a new Image32; null
    /// without a palette or when the rectangle is not inside.
    Ref<Image32> createImage32(const Rect& r);
    /// Decodes the rectangle into indices (with a copy of the palette) and
    /// alphas; false (both null) without a palette or when the rectangle is
    /// not inside.
    bool splitPaletteAndAlpha(const Rect& r, Ref<Image8Pal>& indices, Ref<Image8Gray>& alphas);

    /// Builds the row table from the run data when it is empty and the image
    /// has pixels, checking every row; answers false when some row is invalid.
    bool buildRowTable();
    /// From a row's first control byte, finds pixel x: answers the position of
    /// its payload, with the run's kind and the pixels left in it (x included).
    /// The row must be a valid one.
    static const std::uint8_t* seekRun(const std::uint8_t* rowStart, std::int32_t x, ZarRunKind& kind,
                                       std::int32_t& remaining);

    std::uint8_t shadowIndex() const { return shadowIndex_; }
    /// The opaque pixels ready for an unshaded blend with this table (256
    /// entries of the form's size) and opacity (see ZarReadyPixels.h); null
    /// until the same form, table and opacity are drawn twice running.
    /// Changing the runs drops them.
    const ZarReadyPixels* readyPixels(ZarReadyForm form, const std::uint8_t* table, std::uint32_t opacity) const;
    /// Bytes the ready pixels hold, 0 when there are none.
    std::size_t readyPixelBytes() const;
    /// True while ready pixels are built for the last blend's table and opacity.
    bool hasReadyPixels() const;
    const std::vector<std::int32_t>& rowOffsets() const { return rowOffsets_; }
    const std::vector<std::uint8_t>& runData() const { return runData_; }
    /// Offset of row y's first control byte, or kNoRow.
    std::int32_t rowOffset(std::int32_t y) const {
        return y >= 0 && static_cast<std::size_t>(y) < rowOffsets_.size() ? rowOffsets_[static_cast<std::size_t>(y)]
                                                                          : kNoRow;
    }

    /// Encodes one row of indices (and alphas, may be null) into runs appended
    /// to out; darkestSum and shadowIndex carry the darkest near-black colour
    /// of translucent pixels across rows.
    static void encodeRow(const std::uint8_t* indices, const std::uint8_t* alphas, const Color* colors,
                          std::int32_t width, std::vector<std::uint8_t>& out, std::int32_t& darkestSum,
                          std::uint8_t& shadowIndex);

private:
    /// Encodes every row of the locked 8-bit images into the run data.
    bool encodeRows(Image& source8, Image* alpha8);
    /// No size, no runs, no row table.
    void clearRuns();
    /// Points the image's pixels at the run data.
    void attachRunData();
    /// The palette's colours as 256 entries, zero beyond its end.
    void paddedColors(Color out[256]) const;
    /// Writes the decoded pixels of one row span through the callback
    /// (x offset, kind, index, alpha).
    template <typename Emit>
    void decodeSpan(std::int32_t y, std::int32_t left, std::int32_t count, Emit&& emit) const;

    std::uint8_t shadowIndex_ = 0;
    std::vector<std::int32_t> rowOffsets_;
    std::vector<std::uint8_t> runData_;
    /// Derived from the runs and the last blend's table; drawing fills it in.
    mutable std::unique_ptr<ZarReadyPixels> ready_;
};
