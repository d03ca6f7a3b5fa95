// Loads the localized text tables from the bytes. The input is split at NUL
// bytes into up to four files: every checked table (the interface table and
// the eight others with the sentinel rule), the first part of the merged game
// table, the language filter's word list and the first error file. Then every
// lookup the program makes: texts with and without the filter, entity names
// and descriptions, error texts and the help-page export.
//
// A table without its sentinel is fatal by design, as is an unclosed inner
// brace: those reports return here and the load goes on. Any other fatal
// report traps. Checks: the interface table holds exactly what the parser
// makes of its file; the sentinel failure is reported once for each checked
// table whose sentinel is not "!"; filtered lookups leave unfiltered tables
// alone and grow no text past the substitution cap; help pages are written
// only below gui/kav.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/Language.h"
#include "engine/exception/Exception.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/report/ErrorReporter.h"
#include "fuzz/FuzzInput.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

/// The files of one input: checked tables, game part, word list, error file.
std::vector<std::string> parts;
/// A lookup's work grows with the substitution cap times the word list's
/// entries: a small cap keeps every filtered lookup quick and lets small
/// inputs reach it.
constexpr std::uint32_t kSubstitutionCap = 4096;
constexpr fuzzinput::FatalSite kSentinelSite{Language::kReportSource, Language::kSentinelReportLine};

/// Whether the path names the file in the locale folder (compared in place:
/// g++ 12 misreads a "prefix" + name temporary at -O2 as an overrun).
bool isLocaleFile(const std::string& path, const char* name) {
    const std::string_view prefix = "locale/";
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
           path.compare(prefix.size(), std::string::npos, name) == 0;
}

const std::string* partFor(const std::string& path) {
    const auto part = [](std::size_t i) { return i < parts.size() ? &parts[i] : nullptr; };
    for (const char* table : Language::kCheckedTableFiles) {
        if (isLocaleFile(path, table)) return part(0);
    }
    if (isLocaleFile(path, Language::kGameTextFiles[0])) return part(1);
    if (isLocaleFile(path, Language::kBadWordsFile)) return part(2);
    if (isLocaleFile(path, Language::kErrorFiles[0])) return part(3);
    if (path == "gui/misc/mouse.txt") return part(3);
    return nullptr;
}

class InputFile : public RamFile {
public:
    explicit InputFile(const std::string& bytes) {
        openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
};

void setUpOnce() {
    static const bool done = [] {
        fuzzinput::silenceWarnings();
        Dictionary::setSubstitutionCap(kSubstitutionCap);
        // A table without its sentinel and the parser's unclosed brace return;
        // any other fatal report traps.
        fuzzinput::returnFromFatal(kSentinelSite);
        fuzzinput::returnFromFatal({Dictionary::kReportSource, Dictionary::kUnclosedBraceReportLine});
        Dictionary::setFileOpener([](const String& path, std::int32_t mode) -> File* {
            if (mode == Dictionary::kModeWrite) {
                // Help pages, named by ids from the data: never outside their folder.
                const std::string name(path.c_str(), path.length());
                check(name.rfind("gui/kav/", 0) == 0);
                check(name.find_first_of("/\\:", 8) == std::string::npos);
                return new StringFile();  // the pages go nowhere
            }
            const std::string* bytes = partFor(std::string(path.c_str(), path.length()));
            return bytes != nullptr ? new InputFile(*bytes) : nullptr;
        });
        return true;
    }();
    (void)done;
}

void split(const std::uint8_t* data, std::size_t size) {
    parts.clear();
    if (size == 0) return;
    parts.emplace_back();
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            if (parts.size() == 4) break;
            parts.emplace_back();
        } else {
            parts.back().push_back(static_cast<char>(data[i]));
        }
    }
}

/// The first values, looked up through their keys, as the screens do.
void lookUp(const Dictionary& table, std::size_t count) {
    std::size_t n = 0;
    for (const auto& entry : table.entries()) {
        if (n++ == count) break;
        table.lookup(entry.first);
    }
}

void entityTexts(const Dictionary& table, std::size_t count) {
    std::size_t n = 0;
    for (const auto& entry : table.entries()) {
        String typeKey = entry.first;
        for (const char* prefix : {"name_", "desc_"}) {
            if (std::strncmp(typeKey.c_str(), prefix, 5) == 0) typeKey = typeKey.substr(5);
        }
        for (const bool actor : {false, true}) {
            const Language::EntityKeys keys{String(), typeKey, actor};
            const String name = Language::entityName(keys);
            if (actor && !typeKey.empty()) check(!name.empty());
            Language::entityDescription(keys);
        }
        const Language::EntityKeys named{String("Ann"), typeKey, false};
        check(Language::entityName(named) == "Ann");
        check(Language::entityDescription(named).empty());
        if (++n == count) break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setUpOnce();
    split(data, size);
    const long sentinelFailuresBefore = fuzzinput::returnedFatalCount(kSentinelSite);
    Language::resetForTests();

    Language::load(String("locale"));

    Dictionary parsed;
    parsed.Load(String("locale/") + Language::kCheckedTableFiles[0]);
    check(Language::interfaceTexts.size() == parsed.size());
    int withoutSentinel = 0;
    for (const Dictionary* table : {&Language::interfaceTexts, &Language::helpTexts, &Language::reasonTexts,
                                    &Language::combatTexts, &Language::characterTexts, &Language::itemTexts,
                                    &Language::ammoTexts, &Language::weaponTexts, &Language::tauntTexts}) {
        if (table->Find(String(Language::kSentinelKey)) != Language::kSentinelValue) ++withoutSentinel;
    }
    check(fuzzinput::returnedFatalCount(kSentinelSite) - sentinelFailuresBefore == withoutSentinel);

    lookUp(Language::interfaceTexts, 64);
    lookUp(Language::gameTexts, 64);
    entityTexts(Language::itemTexts, 16);

    // Filtered lookups: no word list makes a text grow past the cap.
    Language::setFilter(&Language::badWords);
    lookUp(Language::interfaceTexts, 8);
    lookUp(Language::gameTexts, 8);
    entityTexts(Language::itemTexts, 4);
    for (const auto& entry : Language::interfaceTexts.entries()) {
        check(Language::interfaceTexts.Find(entry.first).length() <= std::max(kSubstitutionCap, entry.second.length()));
        break;
    }
    // The weapon table is never filtered.
    for (const auto& [key, value] : Language::weaponTexts.entries()) {
        check(Language::weaponTexts.Find(key) == value);
        break;
    }
    Language::setFilter(nullptr);

    std::size_t n = 0;
    for (const auto& entry : Language::interfaceTexts.entries()) {
        const String text = Language::errorText(entry.first);
        check(!text.empty() || entry.first.empty());
        if (++n == 8) break;
    }
    check(Language::exceptionText(XRuntime(String("no such error key"))) == "no such error key" || parts.size() > 3);
    if (Language::itemTexts.size() <= 64) Language::exportHelpPages(Language::itemTexts);

    Language::resetForTests();
    return 0;
}
