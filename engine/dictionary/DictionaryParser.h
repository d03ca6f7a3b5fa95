#pragma once
// The tokenizer and entry parser behind Dictionary::parse and
// Dictionary::tokenize. It works in place on a NUL-terminated text and never
// steps past the terminator.

#include <cstdint>
#include <string>

#include "engine/string/String.h"

class Dictionary;

class DictionaryParser {
public:
    enum class Read {
        token,  ///< a token was read
        end,    ///< the text ended before a token
        error,  ///< a malformed token; already reported
    };

    /// What a token was read as. The parser decides by kind, never by text,
    /// so a quoted, braced or escaped "=" or "#" is a text like any other.
    enum class Kind {
        word,    ///< a bare word (possibly empty: a stray '}')
        quoted,  ///< a text in double quotes
        block,   ///< a brace block
        equals,  ///< the bare '='
        hash,    ///< the bare '#' that starts a command
    };

    struct Token {
        std::string text;
        Kind kind = Kind::word;
    };

    DictionaryParser(const char* text, const String& path, std::int32_t firstLine)
        : cursor_(text), path_(path), line_(firstLine) {}

    /// Skips separators and comments, then reads one token.
    Read readToken(Token& out);
    /// Skips white space, ',', ';' and comments.
    void skipSpace();
    /// Entries into the table until the end of the text or an error.
    bool parseInto(Dictionary& table);

    bool atEnd() const { return *cursor_ == '\0'; }
    const char* cursor() const { return cursor_; }
    /// Steps over one character (not past the end).
    void skipOne();
    std::int32_t line() const { return line_; }
    /// The last token was a stray '}': an empty word read without moving.
    bool stalled() const { return stalled_; }
    /// A block still open at the end fails the parse without a fatal report;
    /// a stray '}', a raw line break inside a braced or quoted value and a
    /// value cut off after its '=' mark the text damaged: a file that must
    /// read back whole. A key whose value was lost before the next key's '='
    /// is damage too: it is left out and the next key reads on.
    void refuseDamage() { refuseDamage_ = true; }
    /// What refuseDamage refuses was found.
    bool damaged() const { return damaged_; }
    /// The text ended inside a braced value, which was taken as closed there.
    bool endedInsideValue() const { return endedInsideValue_; }

private:
    Read readQuoted(Token& out);
    Read readBlock(Token& out);
    void readWord(Token& out);
    /// In a file that must read back whole, a raw line break inside a value
    /// marks it damaged (the read stops there).
    bool rawLineBreakIsDamage(char c);
    /// After a backslash: the character it escapes, consumed; false at the end.
    bool readEscape(std::string& out);
    /// Skips a "//" comment up to (not over) its line break.
    void skipLineComment();
    /// Skips a "/*" comment and its "*/" (or up to the end).
    void skipBlockComment();
    bool readCommand(Dictionary& table);

    const char* cursor_;
    const String& path_;
    std::int32_t line_;
    bool stalled_ = false;
    bool refuseDamage_ = false;
    bool damaged_ = false;
    bool endedInsideValue_ = false;
};
