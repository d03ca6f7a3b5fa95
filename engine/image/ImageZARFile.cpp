// The "<zar>" record: header, size, optional palette with the shadow index,
// then the run data. Everything a file controls is checked before the image
// takes it over.

#include <algorithm>
#include <utility>

#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"

namespace {

const char* const kTag = "<zar>";
constexpr std::int32_t kWrittenVersion = 4;
constexpr std::int32_t kOldestVersion = 2;
// The version from which a stored palette is followed by the shadow index.
constexpr std::int32_t kShadowIndexVersion = 4;
// Run data is read in chunks, so a length the stream cannot back costs no
// more memory than the bytes that really come.
constexpr std::size_t kReadChunk = 1024 * 1024;

bool readRunData(BIStream& in, std::uint32_t length, std::vector<std::uint8_t>& out) {
    out.clear();
    while (out.size() < length) {
        const std::size_t chunk = std::min<std::size_t>(kReadChunk, length - out.size());
        const std::size_t done = out.size();
        out.resize(done + chunk);
        in.read(out.data() + done, static_cast<std::uint32_t>(chunk));
        if (in.failed()) return false;
    }
    return true;
}

}  // namespace

void ImageZAR::read(BIStream& in) {
    StreamHeader header;
    header.read(in);
    if (in.failed()) return;
    if (header.tag != String(kTag) || header.version < kOldestVersion || header.version > kWrittenVersion) {
        reportWarning("image/image_zar", __LINE__, "Unknown zar file type");
        in.setState(Stream::kFail);
        return;
    }

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t paletteFlag = 0;
    in.readInt(width).readInt(height).readByte(paletteFlag);
    if (in.failed()) return;
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) {
        reportWarning("image/image_zar", __LINE__, "ZAR image size %d x %d out of range", static_cast<int>(width),
                      static_cast<int>(height));
        in.setState(Stream::kFail);
        return;
    }

    Ref<Palette> palette = makeRef<Palette>();
    std::uint8_t shadowIndex = 0;
    if (paletteFlag != 0) {
        if (!palette->read(in)) return;
        if (header.version >= kShadowIndexVersion) in.readByte(shadowIndex);
    }

    std::uint32_t length = 0;
    in.readUInt(length);
    if (in.failed()) return;
    if (length > kMaxRunDataBytes) {
        reportWarning("image/image_zar", __LINE__, "ZAR run data of %u bytes is too large",
                      static_cast<unsigned>(length));
        in.setState(Stream::kFail);
        return;
    }
    std::vector<std::uint8_t> runData;
    if (!readRunData(in, length, runData)) return;

    palette_ = std::move(palette);
    shadowIndex_ = shadowIndex;
    width_ = width;
    height_ = height;
    pitch_ = 0;
    format_ = PixelFormat();
    format_.name = String("zar");
    runData_ = std::move(runData);
    rowOffsets_.clear();
    attachRunData();
    // Checked now, against the palette the file brought, so a bad file warns
    // when it is loaded; bad rows are kept as rows that draw nothing.
    buildRowTable();
}

void ImageZAR::write(BOStream& out) const {
    StreamHeader(String(kTag), kWrittenVersion).write(out);
    out.writeInt(width_).writeInt(height_).writeByte(palette_ ? 1 : 0);
    if (palette_) {
        palette_->write(out);
        out.writeByte(shadowIndex_);
    }
    out.writeUInt(static_cast<std::uint32_t>(runData_.size()));
    if (!runData_.empty()) out.write(runData_.data(), static_cast<std::int32_t>(runData_.size()));
}

void ImageZAR::writeList(BOStream& out, const std::vector<Ref<ImageZAR>>& images) {
    out.writeUInt(static_cast<std::uint32_t>(images.size()));
    for (const Ref<ImageZAR>& image : images) {
        // A hole still writes a record, so the count stays true.
        if (image) {
            image->write(out);
        } else {
            makeRef<ImageZAR>()->write(out);
        }
    }
}

void ImageZAR::readList(BIStream& in, std::vector<Ref<ImageZAR>>& images) {
    std::uint32_t count = 0;
    in.readUInt(count);
    if (in.failed()) return;
    if (count > kMaxListCount) {
        in.setState(Stream::kFail);
        return;
    }
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        if (i >= images.size()) images.push_back(makeRef<ImageZAR>());
        if (!images[i]) images[i] = makeRef<ImageZAR>();
        images[i]->read(in);
    }
}
