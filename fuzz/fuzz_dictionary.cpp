// Parses the bytes as a text table (includes open nothing), writes the entries
// back in the saved form and parses that again: the second table must hold
// exactly the same entries. Also splits the bytes with tokenize. Warnings go
// nowhere and the fatal report of an unclosed inner brace returns (any other
// fatal report traps), so every malformed text must end in a clean failure.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/dictionary/Dictionary.h"
#include "fuzz/FuzzInput.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void setUpOnce() {
    static const bool done = [] {
        fuzzinput::silenceWarnings();
        fuzzinput::returnFromFatal({Dictionary::kReportSource, Dictionary::kUnclosedBraceReportLine});
        Dictionary::setFileOpener([](const String&, std::int32_t) -> File* { return nullptr; });
        return true;
    }();
    (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setUpOnce();
    // The parser reads up to the first NUL, as it does for a file's bytes.
    std::vector<char> text(data, data + size);
    text.push_back('\0');

    Dictionary table;
    table.parse(text.data(), "fuzz");

    std::string saved;
    for (const auto& [key, value] : table.entries()) {
        const String k = Dictionary::tokenText(key);
        const String v = Dictionary::tokenText(value);
        saved.append(k.c_str(), k.length()).append(" = ").append(v.c_str(), v.length()).append("\r\n");
    }
    Dictionary back;
    check(back.parse(saved.c_str(), "saved"));
    check(back.size() == table.size());
    auto it = back.entries().begin();
    for (const auto& [key, value] : table.entries()) {
        check(it->first == key && it->second == value);
        ++it;
    }
    if (!table.empty()) {
        const String& first = table.entries().begin()->first;
        check(table.Find(first) == table.entries().begin()->second);
        std::uint32_t seed = static_cast<std::uint32_t>(size);
        table.FindRandom(first, seed);
    }

    std::vector<String> tokens;
    const std::uint32_t count = Dictionary::tokenize(String(text.data()), tokens);
    check(count == 0 || count == tokens.size());
    return 0;
}
