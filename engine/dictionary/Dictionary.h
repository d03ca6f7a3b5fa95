#pragma once
// Key and value text tables: settings, localized texts, rule tables, key
// bindings and most other text data. Every entry is kept; entries with equal
// keys stay in the order they were added, and a lookup answers the first.
//
// Text syntax (free layout): white space, ',' and ';' separate; "//" and
// "/* */" are comments; a token is a quoted text, a brace block, one of the
// characters '#' and '=', or a bare word, with backslash escapes. An entry is
// key [=] value; "#include <file>" loads another file into the same table.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "engine/string/String.h"

class File;
struct ColorVector;

class Dictionary {
public:
    /// Opens a file by engine path in a file manager mode (1 read, 2 write and
    /// truncate) and answers it with one reference for the caller, or null.
    using FileOpener = std::function<File*(const String& path, std::int32_t mode)>;

    static constexpr std::int32_t kModeRead = 1;
    static constexpr std::int32_t kModeWrite = 2;
    /// How deep includes may nest; deeper ones are refused.
    static constexpr std::int32_t kMaxIncludeDepth = 16;
    /// How many included files one top-level load or parse may read in all:
    /// files that include each other would otherwise fan out exponentially.
    static constexpr std::int32_t kMaxIncludedLoads = 256;
    /// The largest file Load reads.
    static constexpr std::int32_t kMaxFileSize = 64 * 1024 * 1024;
    /// Where the parser's reports come from (module path and line). An inner
    /// brace still open at the end of the text is its one fatal report; when
    /// the fatal reporter answers, the parse fails there.
    static constexpr const char* kReportSource = "dictionary/dictionary";
    static constexpr long kUnclosedBraceReportLine = 141;
    /// The longest text substitution makes. Each entry of a substitution table
    /// can multiply a text's length, and entries apply one after another, so
    /// a few lines such as "a = aa" would ask for gigabytes on every lookup.
    /// Shown texts are at most a few thousand characters; 1 MiB leaves plenty
    /// of room and keeps one lookup's memory and time small.
    static constexpr std::uint32_t kMaxSubstitutedLength = 1024 * 1024;
    /// Sets the cap substitution works to (kMaxSubstitutedLength at start);
    /// answers the previous one. A lookup's work grows with the cap times the
    /// substitution table's entries, so fuzz targets and tests lower it.
    static std::uint32_t setSubstitutionCap(std::uint32_t cap);
    static std::uint32_t substitutionCap();
    static constexpr long kSubstitutionCapReportLine = 196;

    Dictionary() = default;

    /// Installs the function every Dictionary opens files through (the file
    /// manager's open); answers the previous one. Without one nothing opens.
    static FileOpener setFileOpener(FileOpener opener);
    /// Opens through the installed opener; null when none is installed.
    static File* openFile(const String& path, std::int32_t mode);

    /// Reads the file and parses it into this table, after what is already
    /// there. False when it cannot be opened or read, or the parse fails.
    bool Load(const String& path);
    /// Parses a NUL-terminated text; the path only names it in messages.
    /// Entries read before an error stay.
    bool parse(const char* text, const String& path);
    /// As parse, for a file this program writes and reads back: a brace
    /// still open at the end or a stray '}' makes the text damaged (false,
    /// no fatal report); entries read before the damage stay, the damaged
    /// one does not.
    bool parseWhole(const char* text, const String& path);
    /// The last top-level load or parse (its includes too) ended inside a
    /// braced value and took it as closed there: a file cut short.
    bool endedInsideValue() const { return endedInsideValue_; }

    /// The first value stored under the key (through the substitution table
    /// when one is set), or an empty String.
    String Find(const String& key) const;
    /// Find in the by-value form the screens use.
    String lookup(String key) const { return Find(key); }
    /// One of the key's values chosen by the caller's seed (advanced by the
    /// generator step), or an empty String.
    String FindRandom(const String& key, std::uint32_t& seed) const;

    /// Adds the entry after any entries with the same key; answers true.
    bool insert(const String& key, const String& value);
    /// Appends every entry's key, in order (once per entry).
    void keys(std::vector<String>& out) const;
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    /// Splits a text into tokens. Answers the count when the text ends right
    /// after a token, 0 when it stopped for want of a further token (the tokens
    /// read so far stay in the vector).
    static std::uint32_t tokenize(const String& text, std::vector<String>& tokens);

    /// Writes every entry as "{key} = {value}\r\n". False when the file cannot
    /// be opened or does not take every byte.
    bool save(const String& path) const;
    /// Writes one text as a brace block that reads back as the same text.
    static bool writeToken(File& file, const String& text);
    /// The brace block writeToken writes.
    static String tokenText(const String& text);

    /// Replaces, for every entry of the substitution table in order, each
    /// occurrence of its key in the text by its value. An entry whose
    /// replacements would make the text longer than the substitution cap (or
    /// than the text found, when that is longer) is left out, with a warning.
    String substitute(const String& text) const;
    /// The same replacement over this dictionary's own entries: each key, in
    /// entry order, replaced by its value, under the same growth cap and warning.
    String applyEntries(const String& text) const;
    /// The table Find and FindRandom pass their answers through (not owned).
    const Dictionary* substitution() const { return substitution_; }
    void setSubstitution(const Dictionary* table) { substitution_ = table; }

    // Typed readers for settings: the key's value parsed as the type, or the
    // default when the key is missing, empty or unreadable.

    /// A non-empty value, else the default.
    void readString(const String& key, String& field, const String& fallback) const;
    /// "true" or "false" in any case; any other word leaves the field as it is.
    void readBool(const String& key, bool& field, bool fallback) const;
    /// Decimal, or with a 0x or 0 prefix.
    void readInt(const String& key, std::int32_t& field, std::int32_t fallback) const;
    void readFloat(const String& key, float& field, float fallback) const;
    /// "ColorVector( r, g, b )" or "Color( r, g, b )".
    void readColorVector(const String& key, ColorVector& field, const ColorVector& fallback) const;

    /// The entries in key order; equal keys in insertion order.
    struct KeyLess {
        bool operator()(const String& a, const String& b) const;
    };
    using Entries = std::multimap<String, String, KeyLess>;
    const Entries& entries() const { return entries_; }

private:
    friend class DictionaryParser;

    Entries entries_;
    const Dictionary* substitution_ = nullptr;
    /// Files being loaded, outermost first, so that includes cannot recurse.
    std::vector<String> loading_;
    /// Included loads left to the top-level load under way.
    std::int32_t includesLeft_ = kMaxIncludedLoads;
    bool includeBudgetReported_ = false;
    bool endedInsideValue_ = false;
    void startTopLevelLoad();
};
