// Loads the bytes as the settings file, saves the record, loads that text into
// a fresh record and saves again: the two saved texts must be the same (a
// saved file reads back as the record it came from). Warnings go nowhere and
// the text table's unclosed-brace report returns (any other fatal report
// traps), so a malformed file must only fall back to defaults.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/Options.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "fuzz/FuzzInput.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

/// The settings file's bytes for the next load, and what the last save wrote.
std::string fileBytes;
std::string savedBytes;

class SavedFile : public StringFile {
public:
    ~SavedFile() override { savedBytes.assign(text().c_str(), text().length()); }
};

class InputFile : public RamFile {
public:
    InputFile() { openReadOnly(fileBytes.data(), static_cast<std::int32_t>(fileBytes.size())); }
};

void setUpOnce() {
    static const bool done = [] {
        fuzzinput::silenceWarnings();
        // The settings file is a text table: its unclosed inner brace is the one fatal report that returns.
        fuzzinput::returnFromFatal({Dictionary::kReportSource, Dictionary::kUnclosedBraceReportLine});
        Dictionary::setFileOpener([](const String& path, std::int32_t mode) -> File* {
            if (path != Options::kPath) return nullptr;
            if (mode == Dictionary::kModeRead) return new InputFile();
            if (mode == Dictionary::kModeWrite) return new SavedFile();
            return nullptr;
        });
        return true;
    }();
    (void)done;
}

std::string loadAndSave(const std::string& bytes) {
    fileBytes = bytes;
    savedBytes.clear();
    Options record;
    record.load();
    check(record.dictionary.empty());
    check(record.save());
    return savedBytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setUpOnce();
    const std::string input = size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data), size);
    const std::string first = loadAndSave(input);
    const std::string second = loadAndSave(first);
    check(first == second);
    return 0;
}
