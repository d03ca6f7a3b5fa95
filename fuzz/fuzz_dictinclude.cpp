// Serves the bytes as a text file reached through #include. A table that
// includes the input must hold exactly what loading the input itself gives
// (each served once, so includes inside the input find nothing in both); then
// the input is served again under every name it includes, a bounded number of
// times, through the recursion and depth checks. Warnings go nowhere and the
// unclosed-brace report returns; any other fatal report traps.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/dictionary/Dictionary.h"
#include "engine/file/RamFile.h"
#include "fuzz/FuzzInput.h"

namespace {

constexpr int kNestedServings = 8;

std::vector<char> input;
int servingsLeft = 0;

void check(bool condition) {
    if (!condition) std::abort();
}

class InputFile : public RamFile {
public:
    InputFile() { openReadOnly(input.data(), static_cast<std::int32_t>(input.size())); }
};

File* serveInput(const String&, std::int32_t mode) {
    if (mode != Dictionary::kModeRead || servingsLeft <= 0) return nullptr;
    --servingsLeft;
    return new InputFile();
}

void setUpOnce() {
    static const bool done = [] {
        fuzzinput::silenceWarnings();
        fuzzinput::returnFromFatal({Dictionary::kReportSource, Dictionary::kUnclosedBraceReportLine});
        Dictionary::setFileOpener(&serveInput);
        return true;
    }();
    (void)done;
}

bool sameEntries(const Dictionary& a, const Dictionary& b) {
    if (a.size() != b.size()) return false;
    auto it = b.entries().begin();
    for (const auto& [key, value] : a.entries()) {
        if (!(it->first == key) || !(it->second == value)) return false;
        ++it;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setUpOnce();
    input.assign(data, data + size);

    servingsLeft = 1;
    Dictionary loaded;
    loaded.Load("fuzz.cfg");
    servingsLeft = 1;
    Dictionary included;
    check(included.parse("#include \"fuzz.cfg\"", "main"));
    check(sameEntries(loaded, included));

    servingsLeft = kNestedServings;
    Dictionary nested;
    nested.parse("before 1 #include fuzz.cfg after 2", "main");
    check(servingsLeft >= 0);
    check(nested.size() >= 1);
    return 0;
}
