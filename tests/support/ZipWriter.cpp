#include "tests/support/ZipWriter.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace testsupport {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kDescriptorSignature = 0x08074b50;
constexpr std::uint16_t kDescriptorFlag = 8;

class Out {
public:
    explicit Out(std::string& bytes) : bytes_(bytes) {}
    void u16(std::uint16_t v) {
        bytes_.push_back(static_cast<char>(v & 0xFF));
        bytes_.push_back(static_cast<char>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v & 0xFFFF));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void raw(const std::string& text) { bytes_ += text; }

private:
    std::string& bytes_;
};

std::uint16_t length16(const std::string& text) {
    return static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), 0xFFFF));
}

std::uint32_t offset32(std::size_t at) { return static_cast<std::uint32_t>(at); }

}  // namespace

ZipMember& ZipWriter::add(std::string name, std::string data, std::uint16_t method) {
    ZipMember member;
    member.name = std::move(name);
    member.data = std::move(data);
    member.method = method;
    members_.push_back(std::move(member));
    return members_.back();
}

void ZipWriter::setPrefix(std::string bytes, bool offsetsCountPrefix) {
    prefix_ = std::move(bytes);
    offsetsCountPrefix_ = offsetsCountPrefix;
}

std::string ZipWriter::deflateRaw(const std::string& data) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

std::uint32_t ZipWriter::crc32(const std::string& data) {
    return static_cast<std::uint32_t>(
        ::crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string ZipWriter::bytes(ZipLayout* layout) const {
    std::string bytes = prefix_;
    Out out(bytes);
    const std::size_t base = offsetsCountPrefix_ ? 0 : prefix_.size();
    ZipLayout where;

    struct Written {
        std::uint32_t crc, compressed, uncompressed, localOffset;
        std::uint16_t flags;
    };
    std::vector<Written> written;

    for (const ZipMember& m : members_) {
        const std::string payload = m.method == 8 ? deflateRaw(m.data) : m.data;
        Written w{crc32(m.data), static_cast<std::uint32_t>(payload.size()), static_cast<std::uint32_t>(m.data.size()),
                  offset32(bytes.size() - base), static_cast<std::uint16_t>(m.dataDescriptor ? kDescriptorFlag : 0)};
        where.localHeaderOffsets.push_back(offset32(bytes.size()));

        const ZipHeaderFields& f = m.local;
        const std::string& localName = m.localName ? *m.localName : m.name;
        const std::uint16_t version = m.method == 8 ? 20 : 10;
        out.u32(f.signature.value_or(kLocalSignature));
        out.u16(f.versionNeeded.value_or(version));
        out.u16(f.flags.value_or(w.flags));
        out.u16(f.method.value_or(m.method));
        out.u16(m.time);
        out.u16(m.date);
        out.u32(f.crc.value_or(m.dataDescriptor ? 0 : w.crc));
        out.u32(f.compressedSize.value_or(m.dataDescriptor ? 0 : w.compressed));
        out.u32(f.uncompressedSize.value_or(m.dataDescriptor ? 0 : w.uncompressed));
        out.u16(f.nameLength.value_or(length16(localName)));
        out.u16(length16(m.extra));
        out.raw(localName);
        out.raw(m.extra);

        where.dataOffsets.push_back(offset32(bytes.size()));
        where.storedSizes.push_back(w.compressed);
        out.raw(payload);
        if (m.dataDescriptor) {
            if (m.descriptorSignature) out.u32(kDescriptorSignature);
            out.u32(w.crc);
            out.u32(w.compressed);
            out.u32(w.uncompressed);
        }
        written.push_back(w);
    }

    const std::size_t directoryStart = bytes.size();
    for (std::size_t i = 0; i < members_.size(); ++i) {
        const ZipMember& m = members_[i];
        const Written& w = written[i];
        const ZipHeaderFields& f = m.central;
        const std::uint16_t version = m.method == 8 ? 20 : 10;
        out.u32(f.signature.value_or(kCentralSignature));
        out.u16(20);  // made by: version 2.0
        out.u16(f.versionNeeded.value_or(version));
        out.u16(f.flags.value_or(w.flags));
        out.u16(f.method.value_or(m.method));
        out.u16(m.time);
        out.u16(m.date);
        out.u32(f.crc.value_or(w.crc));
        out.u32(f.compressedSize.value_or(w.compressed));
        out.u32(f.uncompressedSize.value_or(w.uncompressed));
        out.u16(f.nameLength.value_or(length16(m.name)));
        out.u16(length16(m.extra));
        out.u16(length16(m.comment));
        out.u16(f.diskStart.value_or(0));
        out.u16(0);  // internal attributes
        out.u32(m.externalAttributes);
        out.u32(f.localHeaderOffset.value_or(w.localOffset));
        out.raw(m.name);
        out.raw(m.extra);
        out.raw(m.comment);
    }
    where.directoryOffset = offset32(directoryStart);
    where.directorySize = offset32(bytes.size() - directoryStart);

    where.endRecordOffset = offset32(bytes.size());
    const auto count = static_cast<std::uint16_t>(std::min<std::size_t>(members_.size(), 0xFFFF));
    out.u32(end_.signature.value_or(kEndSignature));
    out.u16(end_.diskNumber.value_or(0));
    out.u16(end_.directoryDisk.value_or(0));
    out.u16(end_.entriesOnDisk.value_or(count));
    out.u16(end_.totalEntries.value_or(count));
    out.u32(end_.directorySize.value_or(where.directorySize));
    out.u32(end_.directoryOffset.value_or(offset32(directoryStart - base)));
    out.u16(end_.commentLength.value_or(length16(comment_)));
    out.raw(comment_);
    where.totalSize = offset32(bytes.size());

    if (layout != nullptr) *layout = where;
    return bytes;
}

std::vector<std::uint8_t> ZipWriter::vector(ZipLayout* layout) const {
    const std::string all = bytes(layout);
    return std::vector<std::uint8_t>(all.begin(), all.end());
}

}  // namespace testsupport
