#include "common/Language.h"

#include <iterator>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/Options.h"
#include "engine/exception/Exception.h"
#include "engine/file/File.h"
#include "engine/object/Ref.h"
#include "engine/report/ErrorReporter.h"

Dictionary Language::interfaceTexts;
Dictionary Language::reasonTexts;
Dictionary Language::combatTexts;
Dictionary Language::gameTexts;
Dictionary Language::ammoTexts;
Dictionary Language::weaponTexts;
Dictionary Language::itemTexts;
Dictionary Language::badWords;
Dictionary Language::helpTexts;
Dictionary Language::tauntTexts;
String Language::localeFolder;
Dictionary Language::characterTexts;
const Dictionary* Language::filter_ = nullptr;
Dictionary* Language::missionTexts_ = nullptr;

namespace {

constexpr const char* kSource = Language::kReportSource;

constexpr const char* kMouseDescriptionKey = "desc_mouseDebacle";
constexpr const char* kMouseDescriptionPath = "gui/misc/mouse.txt";

bool isSeparator(char c) { return c == '/' || c == '\\'; }

/// Whether the relative path stays inside the folder it is put under: no
/// drive colon, and no ".." reaching above the start.
bool staysInside(const String& path) {
    if (path.findFirstOf(String(":")) >= 0) return false;
    std::int32_t depth = 0;
    std::uint32_t start = 0;
    const std::uint32_t length = path.length();
    while (start <= length) {
        std::uint32_t end = start;
        while (end < length && !isSeparator(path[end])) ++end;
        const String part = path.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0) return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

/// Whether a text taken from a table key can name a file of its own: not
/// empty, no separator or drive colon, not "." or "..".
bool isPlainFileName(const String& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.findFirstOf(String("/\\:")) < 0;
}

// Byte for byte, whatever String's case setting says.
std::string_view bytesOf(const String& text) { return std::string_view(text.c_str(), text.length()); }
bool startsWith(const String& text, std::string_view prefix) { return bytesOf(text).starts_with(prefix); }

/// The whole content of a file opened through the file opener; "" when it
/// cannot be opened or read.
String readWholeFile(const String& path) {
    Ref<File> file = Ref<File>::adopt(Dictionary::openFile(path, Dictionary::kModeRead));
    if (!file) return String();
    const std::int32_t size = file->size();
    if (size <= 0 || size > Dictionary::kMaxFileSize) return String();
    std::vector<char> bytes(static_cast<std::size_t>(size));
    std::int32_t total = 0;
    while (total < size) {
        const std::int32_t n = file->read(bytes.data() + total, size - total);
        if (n <= 0) break;
        total += n;
    }
    return String(bytes.data(), static_cast<std::uint32_t>(total));
}

/// Every table the filter applies to.
Dictionary* const kFilteredTables[] = {
    &Language::interfaceTexts, &Language::reasonTexts, &Language::combatTexts,    &Language::gameTexts,
    &Language::itemTexts,      &Language::tauntTexts,  &Language::characterTexts,
};

}  // namespace

void Language::load(const String& folder) {
    localeFolder = folder;
    for (Dictionary* table : {&interfaceTexts, &reasonTexts, &combatTexts, &gameTexts, &ammoTexts, &weaponTexts,
                              &itemTexts, &badWords, &helpTexts, &tauntTexts, &characterTexts}) {
        table->clear();
    }

    // In the order of kCheckedTableFiles.
    Dictionary* const checked[] = {&interfaceTexts, &helpTexts, &reasonTexts, &combatTexts, &characterTexts,
                                   &itemTexts,      &ammoTexts, &weaponTexts, &tauntTexts};
    static_assert(std::extent_v<decltype(checked)> == std::size(kCheckedTableFiles));
    for (std::size_t i = 0; i < std::size(checked); ++i) loadTable(*checked[i], String(kCheckedTableFiles[i]));

    // Any of these may be missing; their entries are then simply absent.
    for (const char* part : kGameTextFiles) gameTexts.Load(localizePath(String(part)));
    badWords.Load(localizePath(String(kBadWordsFile)));

    if (Options::instance().languageFilter) setFilter(&badWords);
}

String Language::localizePath(const String& relative) {
    if (relative.empty()) return String();
    if (!staysInside(relative)) return String();
    if (isSeparator(relative[0])) return localeFolder + relative;
    return localeFolder + "/" + relative;
}

bool Language::loadTable(Dictionary& table, const String& relative) {
    // A missing file leaves the table empty, and the check below catches it.
    table.Load(localizePath(relative));
    if (bytesOf(table.Find(String(kSentinelKey))) == kSentinelValue) return true;
    // The file as the data tree holds it, its locale folder and all.
    reportFatal(kSource, kSentinelReportLine, "Failed to parse: %s", localizePath(relative).c_str());
    return false;
}

void Language::setFilter(const Dictionary* substitution) {
    filter_ = substitution;
    for (Dictionary* table : kFilteredTables) table->setSubstitution(substitution);
    if (missionTexts_ != nullptr) missionTexts_->setSubstitution(substitution);
}

String Language::errorText(const String& key) {
    Dictionary errors;
    for (const char* file : kErrorFiles) errors.Load(localizePath(String(file)));
    const String text = errors.Find(key);
    return text.empty() ? key : text;
}

String Language::exceptionText(const Exception& exception) { return errorText(exception.getMessage()); }

String Language::entityName(const EntityKeys& entity) {
    if (!entity.ownName.empty()) return entity.ownName;
    if (entity.typeKey.empty()) return String();
    const String key = "name_" + entity.typeKey;
    String name = entity.isActor ? characterTexts.lookup(key) : itemTexts.lookup(key);
    if (name.empty() && missionTexts_ != nullptr) name = missionTexts_->lookup(key);
    if (name.empty()) name = entity.isActor ? entity.typeKey : characterTexts.lookup(key);
    return name;
}

String Language::entityDescription(const EntityKeys& entity) {
    if (!entity.ownName.empty() || entity.typeKey.empty()) return String();
    const String key = "desc_" + entity.typeKey;
    String text;
    if (entity.isActor) {
        text = characterTexts.lookup(key);
    } else if (bytesOf(key) == kMouseDescriptionKey) {
        // Read from the data tree itself, not under the locale folder.
        text = readWholeFile(String(kMouseDescriptionPath));
    } else {
        text = itemTexts.lookup(key);
    }
    if (text.empty() && missionTexts_ != nullptr) text = missionTexts_->lookup(key);
    return text;
}

void Language::exportHelpPages(const Dictionary& table) {
    std::vector<String> ids;
    for (const auto& entry : table.entries()) {
        if (!startsWith(entry.first, "name_")) continue;
        String id = entry.first.substr(5);
        // Equal keys sit together in the sorted table: one page each.
        if (!ids.empty() && ids.back() == id) continue;
        ids.push_back(id);
    }
    for (const String& id : ids) {
        // The id comes from a data file: it must not steer the write out of gui/kav.
        if (!isPlainFileName(id)) {
            reportWarning(kSource, __LINE__, "Help page id is not a file name: %s", id.c_str());
            continue;
        }
        const String path = "gui/kav/" + id + ".txt";
        Ref<File> file = Ref<File>::adopt(Dictionary::openFile(path, Dictionary::kModeWrite));
        if (!file) continue;
        const String text = table.Find("name_" + id) + "\r\n" + table.Find("desc_" + id);
        if (file->write(text.c_str(), static_cast<std::int32_t>(text.length())) ==
            static_cast<std::int32_t>(text.length()))
            file->commit();
    }
}

void Language::resetForTests() {
    for (Dictionary* table : {&interfaceTexts, &reasonTexts, &combatTexts, &gameTexts, &ammoTexts, &weaponTexts,
                              &itemTexts, &badWords, &helpTexts, &tauntTexts, &characterTexts}) {
        table->clear();
        table->setSubstitution(nullptr);
    }
    localeFolder = String();
    filter_ = nullptr;
    missionTexts_ = nullptr;
}
