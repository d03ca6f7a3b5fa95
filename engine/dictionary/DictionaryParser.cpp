#include "engine/dictionary/DictionaryParser.h"

#include <algorithm>

#include "engine/dictionary/Dictionary.h"
#include "engine/report/ErrorReporter.h"

namespace {

constexpr const char* kSource = Dictionary::kReportSource;

/// White space as the "C" locale classifies it.
bool isWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isSeparator(char c) { return isWhite(c) || c == ',' || c == ';'; }

bool endsWord(char c) { return c == '\0' || isSeparator(c) || c == '=' || c == '{' || c == '}'; }

char unescaped(char c) {
    switch (c) {
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        default:
            return c;
    }
}

}  // namespace

void DictionaryParser::skipOne() {
    if (*cursor_ == '\0') return;
    if (*cursor_ == '\n') ++line_;
    ++cursor_;
}

void DictionaryParser::skipLineComment() {
    while (*cursor_ != '\0' && *cursor_ != '\n') ++cursor_;
}

void DictionaryParser::skipBlockComment() {
    cursor_ += 2;
    while (*cursor_ != '\0' && !(cursor_[0] == '*' && cursor_[1] == '/')) skipOne();
    if (*cursor_ != '\0') cursor_ += 2;
}

void DictionaryParser::skipSpace() {
    for (;;) {
        const char c = *cursor_;
        if (isSeparator(c)) {
            skipOne();
        } else if (c == '/' && cursor_[1] == '/') {
            skipLineComment();
        } else if (c == '/' && cursor_[1] == '*') {
            skipBlockComment();
        } else {
            return;
        }
    }
}

bool DictionaryParser::readEscape(std::string& out) {
    // The cursor stands on the backslash; a backslash that ends the text
    // escapes nothing.
    if (cursor_[1] == '\0') {
        ++cursor_;
        return false;
    }
    ++cursor_;
    const char c = *cursor_;
    skipOne();
    out += unescaped(c);
    return true;
}

DictionaryParser::Read DictionaryParser::readQuoted(Token& out) {
    ++cursor_;
    for (;;) {
        const char c = *cursor_;
        if (c == '\0') {
            reportWarning(kSource, 250, "%s:%d:expected \"", path_.c_str(), line_);
            return Read::error;
        }
        if (c == '"') {
            ++cursor_;
            return Read::token;
        }
        if (c == '\\') {
            readEscape(out.text);
        } else {
            if (rawLineBreakIsDamage(c)) return Read::error;
            if (c != '\n' && c != '\r') out.text += c;
            skipOne();
        }
    }
}

DictionaryParser::Read DictionaryParser::readBlock(Token& out) {
    const std::int32_t openingLine = line_;
    std::int32_t depth = 1;
    ++cursor_;
    for (;;) {
        const char c = *cursor_;
        if (c == '\0') {
            if (refuseDamage_) {
                damaged_ = true;
                return Read::error;
            }
            if (depth == 1) {
                // Only the outer brace open: the block ends here.
                endedInsideValue_ = true;
                return Read::token;
            }
            reportFatal(kSource, Dictionary::kUnclosedBraceReportLine,
                        "%s:%d: missing closing brace for opening brace from line: %d", path_.c_str(), line_,
                        openingLine);
            return Read::error;
        }
        if (c == '\\') {
            readEscape(out.text);
        } else if (c == '/' && cursor_[1] == '/') {
            skipLineComment();
        } else if (c == '/' && cursor_[1] == '*') {
            skipBlockComment();
        } else {
            if (rawLineBreakIsDamage(c)) return Read::error;
            if (c == '{') {
                ++depth;
            } else if (c == '}' && --depth == 0) {
                ++cursor_;
                return Read::token;
            }
            if (c != '\n' && c != '\r') out.text += c;
            skipOne();
        }
    }
}

bool DictionaryParser::rawLineBreakIsDamage(char c) {
    // The writer escapes line breaks: a raw one inside a value is a stray
    // brace or quote that would take the keys of the lines after it.
    if (!refuseDamage_ || (c != '\n' && c != '\r')) return false;
    damaged_ = true;
    return true;
}

void DictionaryParser::readWord(Token& out) {
    while (!endsWord(*cursor_)) {
        const char c = *cursor_;
        if (c == '\\') {
            if (!readEscape(out.text)) return;
        } else if (c == '/' && cursor_[1] == '/') {
            // The comment takes its line break with it: the word goes on.
            skipLineComment();
            skipOne();
        } else if (c == '/' && cursor_[1] == '*') {
            skipBlockComment();
        } else {
            out.text += c;
            ++cursor_;
        }
    }
}

DictionaryParser::Read DictionaryParser::readToken(Token& out) {
    out.text.clear();
    out.kind = Kind::word;
    stalled_ = false;
    skipSpace();
    const char c = *cursor_;
    if (c == '\0') return Read::end;
    if (c == '"') {
        out.kind = Kind::quoted;
        return readQuoted(out);
    }
    if (c == '{') {
        out.kind = Kind::block;
        return readBlock(out);
    }
    if (c == '#' || c == '=') {
        out.text = c;
        out.kind = c == '=' ? Kind::equals : Kind::hash;
        ++cursor_;
        return Read::token;
    }
    // A stray '}' gives an empty word without moving; callers step over it.
    const char* start = cursor_;
    readWord(out);
    stalled_ = cursor_ == start;
    return Read::token;
}

bool DictionaryParser::readCommand(Dictionary& table) {
    Token command;
    const Read r = readToken(command);
    if (r == Read::error) return false;
    if (r == Read::end || command.text != "include") {
        reportWarning(kSource, 214, "%s:%d: invalid #command: %s", path_.c_str(), line_, command.text.c_str());
        return false;
    }
    Token file;
    if (readToken(file) != Read::token) return false;

    const String name(file.text.c_str(), static_cast<std::uint32_t>(file.text.size()));
    const auto& loading = table.loading_;
    if (std::find(loading.begin(), loading.end(), name) != loading.end()) {
        reportWarning(kSource, 221, "%s:%d: recursive #include of %s", path_.c_str(), line_, name.c_str());
        return false;
    }
    if (static_cast<std::int32_t>(loading.size()) >= Dictionary::kMaxIncludeDepth) {
        reportWarning(kSource, 223, "%s:%d: #include of %s nested too deeply", path_.c_str(), line_, name.c_str());
        return false;
    }
    if (table.includesLeft_ <= 0) {
        // Skipped, not failed: the including file's own keys still count.
        if (!table.includeBudgetReported_) {
            reportWarning(kSource, 224, "%s:%d: #include of %s skipped: more than %d included loads", path_.c_str(),
                          line_, name.c_str(), Dictionary::kMaxIncludedLoads);
            table.includeBudgetReported_ = true;
        }
        return true;
    }
    --table.includesLeft_;
    // A missing or unreadable include is ignored.
    table.Load(name);
    return true;
}

bool DictionaryParser::parseInto(Dictionary& table) {
    // A text of nothing but separators and comments is an empty table, not an error.
    skipSpace();
    if (atEnd()) return true;
    Token key;
    Token value;
    // A key read where a value was expected: the line before lost its value.
    Token nextKey;
    bool haveNextKey = false;
    key.text.reserve(128);
    value.text.reserve(4096);
    for (;;) {
        if (haveNextKey) {
            std::swap(key, nextKey);
            haveNextKey = false;
        } else if (readToken(key) != Read::token) {
            return false;
        }
        if (key.text.empty()) {
            reportWarning(kSource, 305, "%s:%d: encountered empty token", path_.c_str(), line_);
            damaged_ = true;
            skipOne();
        } else if (key.kind == Kind::equals) {
            reportWarning(kSource, 310, "%s:%d: expected token not =", path_.c_str(), line_);
            return false;
        } else if (key.kind == Kind::hash) {
            if (!readCommand(table)) return false;
        } else {
            // Any text is a key, also one that begins with '{' or '#': the
            // saved form writes every key braced, and it must read back.
            if (readToken(value) != Read::token) return false;
            if (value.kind == Kind::equals) {
                const Read r = readToken(value);
                if (r == Read::error) return false;
                if (r == Read::end) {
                    // A file cut just after the '=' lost the value.
                    if (refuseDamage_) {
                        damaged_ = true;
                        return false;
                    }
                    value.text.clear();
                }
            }
            if (refuseDamage_ && value.kind != Kind::equals) {
                skipSpace();
                if (*cursor_ == '=') {
                    // "key =" and then the next line's "key = value": what was
                    // read is that key, not this one's value.
                    reportWarning(kSource, __LINE__, "%s:%d: %s has no value", path_.c_str(), line_, key.text.c_str());
                    std::swap(nextKey, value);
                    haveNextKey = true;
                    damaged_ = true;
                    continue;
                }
            }
            table.insert(String(key.text.c_str(), static_cast<std::uint32_t>(key.text.size())),
                         String(value.text.c_str(), static_cast<std::uint32_t>(value.text.size())));
        }
        skipSpace();
        if (atEnd()) return true;
    }
}
