#pragma once
// Writing a brain or controller to bytes and reading them back, for the
// stored-form tests.

#include <cstdint>
#include <string>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"

namespace streambytes {

/// What the writer puts out.
template <typename Write>
std::string bytesOf(Write&& write) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    write(out);
    return std::string(file->text().c_str(), file->text().length());
}

/// A stream over its own copy of the bytes, at their start.
struct Input {
    explicit Input(const std::string& bytes) : data(bytes), file(makeRef<RamFile>()) {
        file->openReadOnly(data.data(), static_cast<std::int32_t>(data.size()));
        in.seek(0);
    }
    std::string data;
    Ref<RamFile> file;
    BIStream in{true, file.get()};
};

}  // namespace streambytes
