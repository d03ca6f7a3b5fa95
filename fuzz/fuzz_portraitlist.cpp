// Feeds bytes to the portrait-list reader, whole and in small pieces, and
// aborts when a name is empty, longer than a line may be or holds a line
// break, when there are more names than a list holds, or when the two reads
// differ.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/gui/character/PortraitList.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const std::vector<String> whole = portraitlist::parse(bytes, size);
    check(whole.size() <= portraitlist::kMaxNames);
    for (const String& name : whole) {
        check(!name.empty());
        check(static_cast<std::size_t>(name.length()) <= portraitlist::kMaxLineLength);
        check(std::strchr(name.c_str(), '\n') == nullptr);
    }
    // The same bytes a few at a time, as a slow file gives them.
    std::size_t at = 0;
    const std::vector<String> pieces = portraitlist::read([&](char* buffer, std::int32_t capacity) {
        const std::size_t n = std::min<std::size_t>({size - at, static_cast<std::size_t>(std::max(capacity, 0)), 7});
        if (n > 0) std::memcpy(buffer, bytes + at, n);
        at += n;
        return static_cast<std::int32_t>(n);
    });
    check(pieces == whole);
    return 0;
}
