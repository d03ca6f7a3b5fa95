#pragma once
// A binary input stream over the fuzzer's bytes, for the targets that read
// records, and the bytes a writer puts on a binary stream.

#include <cstddef>
#include <cstdint>
#include <string>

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

}  // namespace fuzzinput
