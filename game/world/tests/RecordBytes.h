#pragma once
// Writing records to bytes and reading them from bytes, for the record tests.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "tests/support/ByteBuilder.h"

namespace recordtest {

/// An input stream over the bytes at their start; the bytes must outlive it.
inline BIStream inputOver(const std::string& bytes) {
    Ref<RamFile> file = makeRef<RamFile>();
    file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    BIStream in(true, file.get());
    in.seek(0);
    return in;
}

/// What the writer puts out.
template <typename Write>
std::string written(Write write) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    write(out);
    return std::string(file->text().c_str(), file->text().length());
}

/// A stored string: its u32 length, then its characters without a terminator.
inline testsupport::ByteBuilder& sizedString(testsupport::ByteBuilder& b, std::string_view text) {
    return b.u32(static_cast<std::uint32_t>(text.size())).raw(text);
}

}  // namespace recordtest
