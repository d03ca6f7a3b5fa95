#pragma once
// A binary input stream over the fuzzer's bytes, for the targets that read
// records, and the bytes a writer puts on a binary stream.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/file/CompressFile.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"

namespace fuzzinput {

/// A binary stream at the start of the bytes; the file it reads is kept in file.
inline BIStream inputOver(Ref<RamFile>& file, const void* bytes, std::size_t size) {
    file = makeRef<RamFile>();
    file->openReadOnly(bytes, static_cast<std::int32_t>(size));
    BIStream in(true, file.get());
    in.seek(0);
    return in;
}

/// What write puts on a binary stream, as bytes.
template <typename Write>
std::string bytesOf(Write&& write) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    write(out);
    return std::string(file->text().c_str(), file->text().length());
}

/// A file head followed by a compressed body of the given bytes, as the
/// replay and recorded-input files are written.
inline std::string headedPackedBody(const char* head, std::int32_t headBytes, const std::vector<std::uint8_t>& body) {
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        out.write(head, headBytes);
    }
    Ref<CompressFile> packed = makeRef<CompressFile>();
    if (packed->open(file.get())) {
        packed->write(body.data(), static_cast<std::int32_t>(body.size()));
        packed->close();
    }
    return std::string(file->text().c_str(), file->text().length());
}

}  // namespace fuzzinput
