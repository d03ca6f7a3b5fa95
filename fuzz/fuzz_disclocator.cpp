// Reads the disc locator's two tables from the bytes: the input is split at
// the first two NUL bytes into "cd.cfg", "campaigns/mission_to_cd.txt" and a
// list of mission names, one per line. Then every question the program asks
// of them: the disc of each listed mission and of each table key, and whether
// its data is available (no disc is ever present here, and no prompt is
// installed, so a mission that needs a disc is never available).
//
// Checks: an empty cdPath or install type means a full installation; the disc
// of a mission is the leading number of its entry, or of the entry its entry
// names, as a slow reference computes it; the locator never mounts anything.
// The parser's unclosed-brace report returns; any other fatal report traps.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/DiscLocator.h"
#include "engine/file/RamFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/report/ErrorReporter.h"
#include "fuzz/FuzzInput.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

std::string config;
std::string missionTable;

class InputFile : public RamFile {
public:
    explicit InputFile(const std::string& bytes) { openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size())); }
};

void setUpOnce() {
    static const bool done = [] {
        fuzzinput::silenceWarnings();
        // The parser's one deliberate fatal report returns; any other traps.
        fuzzinput::returnFromFatal({Dictionary::kReportSource, Dictionary::kUnclosedBraceReportLine});
        Dictionary::setFileOpener([](const String& path, std::int32_t mode) -> File* {
            if (mode != Dictionary::kModeRead) return nullptr;
            if (path == DiscLocator::kConfigPath) return new InputFile(config);
            if (path == DiscLocator::kMissionTablePath) return new InputFile(missionTable);
            return nullptr;
        });
        return true;
    }();
    (void)done;
}

/// The leading decimal number of a text, 0 when there is none or it does not fit.
std::int64_t referenceNumber(const String& text) {
    std::int64_t value = 0;
    for (std::uint32_t i = 0; i < text.length() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 0x7FFFFFFF) return 0;
    }
    return value;
}

/// The disc of a mission, straight from the table: its entry's number, else
/// the number of the entry its entry names.
std::int64_t referenceDisc(const String& mission) {
    const Dictionary& table = DiscLocator::missionToDisc();
    const String entry = table.Find(mission.lowered());
    const std::int64_t disc = referenceNumber(entry);
    return disc != 0 ? disc : referenceNumber(table.Find(entry.lowered()));
}

bool needsDiscs(const String& installType) {
    return installType == "small" || installType == "medium" || installType == "large";
}

void ask(const String& mission) {
    const std::int32_t disc = DiscLocator::discOfMission(mission);
    check(disc >= 0);
    check(disc == referenceDisc(mission));
    const bool available = DiscLocator::requireDisc(nullptr, mission, true);
    check(available == (!needsDiscs(DiscLocator::installType()) || disc == 0));
    check(DiscLocator::requireDisc(nullptr, mission, false) == available);
    DiscLocator::promptMessage(disc, disc % 2 != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setUpOnce();
    const std::string input = size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data), size);
    const std::size_t first = input.find('\0');
    const std::size_t second = first == std::string::npos ? std::string::npos : input.find('\0', first + 1);
    config = input.substr(0, first);
    missionTable = first == std::string::npos ? std::string() : input.substr(first + 1, second - first - 1);
    const std::string names = second == std::string::npos ? std::string() : input.substr(second + 1);

    DiscLocator::resetForTests();
    check(DiscLocator::load());
    if (DiscLocator::cdPath().empty()) check(DiscLocator::installType() == "full");

    std::size_t start = 0;
    std::size_t asked = 0;
    while (start < names.size() && asked < 64) {
        std::size_t end = names.find('\n', start);
        if (end == std::string::npos) end = names.size();
        ask(String(names.data() + start, static_cast<std::uint32_t>(end - start)));
        start = end + 1;
        ++asked;
    }
    for (const auto& entry : DiscLocator::missionToDisc().entries()) {
        if (++asked > 128) break;
        ask(entry.first);
    }
    check(DiscLocator::currentDisc() == -1);
    check(fileManager().mountedDevices().empty());
    DiscLocator::resetForTests();
    return 0;
}
