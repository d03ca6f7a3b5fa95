/*
 * Holds the table as a multimap in byte order of the keys and moves text in and out of it. Loading
 * reads a whole file into memory and hands it to a DictionaryParser, which inserts entries and
 * calls Load again for includes; loading_ tells such a nested load from a top-level one. Lookups
 * may pass the stored value through a second table that replaces its keys by its values. Saving
 * writes braced, escaped tokens that the same parser reads back. The file opener and the
 * substitution cap are shared by all tables.
 */
#include "engine/dictionary/Dictionary.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "engine/dictionary/DictionaryParser.h"
#include "engine/file/File.h"
#include "engine/object/Ref.h"
#include "engine/profile/Profile.h"
#include "engine/report/ErrorReporter.h"

namespace {

constinit std::uint32_t currentSubstitutionCap = Dictionary::kMaxSubstitutedLength;

// A function-local static is built on first use, so an opener can be installed even while other
// globals are still being initialized.
Dictionary::FileOpener& installedOpener() {
    static Dictionary::FileOpener opener;
    return opener;
}

/// Keeps a file on the loading list while it is parsed, also when a report unwinds.
class LoadingEntry {
public:
    LoadingEntry(std::vector<String>& list, const String& path) : list_(list) { list_.push_back(path); }
    // Popping the last element is right only because loads nest strictly: an inner entry is gone
    // before the outer one ends.
    ~LoadingEntry() { list_.pop_back(); }
    LoadingEntry(const LoadingEntry&) = delete;
    LoadingEntry& operator=(const LoadingEntry&) = delete;

private:
    std::vector<String>& list_;
};

/// Reads count bytes, accepting short reads; answers the bytes read.
std::int32_t readAll(File& file, char* buffer, std::int32_t count) {
    std::int32_t total = 0;
    while (total < count) {
        const std::int32_t n = file.read(buffer + total, count - total);
        if (n <= 0) break;
        total += n;
    }
    return total;
}

bool writeAll(File& file, const char* bytes, std::size_t count) {
    return file.write(bytes, static_cast<std::int32_t>(count)) == static_cast<std::int32_t>(count);
}

}  // namespace

bool Dictionary::KeyLess::operator()(const String& a, const String& b) const {
    // Byte order, whatever String::caseSensitivity says at the moment.
    const std::uint32_t n = std::min(a.length(), b.length());
    // memcmp compares bytes as unsigned values; with equal prefixes the length decides, so "ab"
    // sorts before "abc".
    const int r = n == 0 ? 0 : std::memcmp(a.c_str(), b.c_str(), n);
    if (r != 0) return r < 0;
    return a.length() < b.length();
}

std::uint32_t Dictionary::setSubstitutionCap(std::uint32_t cap) { return std::exchange(currentSubstitutionCap, cap); }

std::uint32_t Dictionary::substitutionCap() { return currentSubstitutionCap; }

Dictionary::FileOpener Dictionary::setFileOpener(FileOpener opener) {
    return std::exchange(installedOpener(), std::move(opener));
}

File* Dictionary::openFile(const String& path, std::int32_t mode) {
    const FileOpener& opener = installedOpener();
    return opener ? opener(path, mode) : nullptr;
}

void Dictionary::startTopLevelLoad() {
    // A Load reached through an include of another Load finds the list non-empty here, so it keeps
    // drawing on the same include budget and does not clear the flags.
    if (!loading_.empty()) return;
    includesLeft_ = kMaxIncludedLoads;
    includeBudgetReported_ = false;
    endedInsideValue_ = false;
}

bool Dictionary::Load(const String& path) {
    static Profile section("Dictionary::Load");
    ProfileScope scope(&section);
    startTopLevelLoad();

    std::vector<char> text;
    {
        // adopt takes over the one reference the opener hands out. The enclosing block releases it
        // before parsing, so nested includes do not pile up open files.
        Ref<File> file = Ref<File>::adopt(openFile(path, kModeRead));
        if (!file) return false;
        const std::int32_t size = file->size();
        if (size < 0 || size > kMaxFileSize) return false;
        // One extra byte holds the terminator the parser stops at; a zero byte inside the file
        // would end the parse there too.
        text.resize(static_cast<std::size_t>(size) + 1);
        if (readAll(*file, text.data(), size) < size) return false;
        text[static_cast<std::size_t>(size)] = '\0';
    }
    // The path must be listed before parsing starts, since the parser searches this list to refuse
    // a file that includes itself, directly or through others.
    LoadingEntry entry(loading_, path);
    return parse(text.data(), path);
}

bool Dictionary::parse(const char* text, const String& path) {
    if (text == nullptr) return true;
    startTopLevelLoad();
    DictionaryParser parser(text, path, 1);
    const bool parsed = parser.parseInto(*this);
    // Only ever set here, not cleared, so a cut found in an included file still shows once the
    // outer file has parsed cleanly.
    if (parser.endedInsideValue()) endedInsideValue_ = true;
    return parsed;
}

bool Dictionary::parseWhole(const char* text, const String& path) {
    if (text == nullptr) return true;
    startTopLevelLoad();
    DictionaryParser parser(text, path, 1);
    parser.refuseDamage();
    // Both tests are needed: a stray '}' is stepped over and parseInto can still return true,
    // leaving only the damaged mark. Included files go through Load and are read without this
    // strictness.
    return parser.parseInto(*this) && !parser.damaged();
}

String Dictionary::Find(const String& key) const {
    static Profile section("Dictionary::Find");
    ProfileScope scope(&section);

    // The lower bound is the first entry added under an equal key.
    const auto first = entries_.lower_bound(key);
    // lower_bound gives the first key not less than the wanted one; if the wanted key sorts before
    // it, the key is absent.
    if (first == entries_.end() || KeyLess()(key, first->first)) return String();
    return substitution_ != nullptr ? substitute(first->second) : first->second;
}

String Dictionary::FindRandom(const String& key, std::uint32_t& seed) const {
    if (key.empty()) return String();
    const auto range = entries_.equal_range(key);
    const auto count = static_cast<std::uint32_t>(std::distance(range.first, range.second));
    if (count == 0) return String();
    // The seed moves only when the key has values. The step wraps at 32 bits, and bits 16 to 30
    // pick the value: seed 0 becomes 2531011, shifted gives 38, and with three values 38 % 3 picks
    // index 2, the last.
    seed = seed * 214013u + 2531011u;
    const std::uint32_t index = ((seed >> 16) & 32767u) % count;
    const String& value = std::next(range.first, index)->second;
    return substitution_ != nullptr ? substitute(value) : value;
}

bool Dictionary::insert(const String& key, const String& value) {
    // A multimap adds an equal key after the ones already there.
    entries_.emplace(key, value);
    return true;
}

void Dictionary::keys(std::vector<String>& out) const {
    out.reserve(out.size() + entries_.size());
    for (const auto& entry : entries_) out.push_back(entry.first);
}

std::uint32_t Dictionary::tokenize(const String& text, std::vector<String>& tokens) {
    tokens.clear();
    // The parser keeps a reference to the path, so it needs a String that outlives it.
    static const String noPath;
    DictionaryParser parser(text.c_str(), noPath, 0);
    DictionaryParser::Token token;
    for (;;) {
        // "a b" answers 2, but "a b " answers 0: after b the text is not at its end, and the next
        // read finds no token. An empty text answers 0 as well.
        if (parser.readToken(token) != DictionaryParser::Read::token) return 0;
        tokens.emplace_back(token.text.c_str(), static_cast<std::uint32_t>(token.text.size()));
        // A stray '}' reads as an empty token without moving: step over it.
        if (parser.stalled()) parser.skipOne();
        if (parser.atEnd()) return static_cast<std::uint32_t>(tokens.size());
    }
}

String Dictionary::tokenText(const String& text) {
    std::string out;
    out.reserve(text.length() + 8);
    out += '{';
    const char* s = text.c_str();
    const std::uint32_t n = text.length();
    for (std::uint32_t i = 0; i < n; ++i) {
        const char c = s[i];
        switch (c) {
            case '/':
                // "//" and "/*" would read back as comments.
                if (i + 1 < n && (s[i + 1] == '/' || s[i + 1] == '*')) out += '\\';
                out += c;
                break;
            case '\\':
            case '{':
            case '}':
                out += '\\';
                out += c;
                break;
            // The block reader drops raw line breaks, and parseWhole treats them as damage, so
            // they survive only in escaped form.
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
                break;
        }
    }
    out += '}';
    return String(out.c_str(), static_cast<std::uint32_t>(out.size()));
}

bool Dictionary::writeToken(File& file, const String& text) {
    const String token = tokenText(text);
    return writeAll(file, token.c_str(), token.length());
}

bool Dictionary::save(const String& path) const {
    Ref<File> file = Ref<File>::adopt(openFile(path, kModeWrite));
    if (!file) return false;
    bool ok = true;
    for (const auto& [key, value] : entries_) {
        // "{}" reads back as an empty token that ends the load: an empty key
        // would lose every entry after it.
        if (key.empty()) {
            reportWarning(kReportSource, __LINE__, "%s: an entry with an empty key is not saved", path.c_str());
            continue;
        }
        // Keys are braced as well, so one such as "#include" reads back as plain text and not as a
        // command. Values are written as stored, without substitution.
        ok = ok && writeToken(*file, key) && writeAll(*file, " = ", 3) && writeToken(*file, value) &&
             writeAll(*file, "\r\n", 2);
        if (!ok) break;
    }
    // commit is reached only after every write succeeded.
    return ok && file->commit();
}

String Dictionary::substitute(const String& text) const {
    if (substitution_ == nullptr) return text;
    // The other table's own substitution is not consulted, so tables that point at each other
    // cannot loop.
    return substitution_->applyEntries(text);
}

String Dictionary::applyEntries(const String& text) const {
    if (text.empty()) return text;
    // A text found longer than the cap may still be filtered by entries that do not lengthen it.
    const std::uint32_t limit = std::max(currentSubstitutionCap, text.length());
    String result = text;
    bool capped = false;
    // Later entries see the output of earlier ones: with a = b and b = c, the text "a" becomes "b"
    // and then "c". Empty keys are skipped, and the flag gives one warning per call however many
    // entries hit the limit.
    for (const auto& [key, value] : entries_) {
        if (!key.empty() && !result.replaceAllWithin(key, value, limit)) capped = true;
    }
    if (capped) {
        reportWarning(kReportSource, kSubstitutionCapReportLine,
                      "substitution would make a text longer than %u characters: replacements that would were "
                      "left out",
                      limit);
    }
    return result;
}
