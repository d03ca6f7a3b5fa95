/*
 * Splits source text into tokens and looks for names from a fixed set of C library maths
 * functions, judging each by the tokens around it rather than by parsing C++. Control runs from
 * run, which reads and parses the allow-list, to checkTree, which gathers and sorts the files, to
 * scanSource, which tokenizes one file and returns its findings. Errors and findings travel
 * separately in the Report, and run turns them into printed lines and an exit code in which errors
 * outrank findings. The name and keyword sets are built once and not changed afterwards.
 */
#include "tests/lockstep/LockstepCheck.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/support/SourceFiles.h"

namespace lockstep {

namespace {

using testsupport::isSourceFile;
using testsupport::readSourceFile;

/// The functions glibc and others round differently. sqrt is exact everywhere and stays allowed.
const std::set<std::string, std::less<>>& forbiddenNames() {
    // Built on the first call and shared by later ones, so the returned reference stays valid for
    // the rest of the program.
    static const std::set<std::string, std::less<>> names = [] {
        const char* const bases[] = {"sin",   "cos",   "tan",  "asin",  "acos",   "atan",   "atan2",
                                     "exp",   "log",   "pow",  "sinh",  "cosh",   "tanh",   "asinh",
                                     "acosh", "atanh", "exp2", "expm1", "log2",   "log10",  "log1p",
                                     "cbrt",  "hypot", "erf",  "erfc",  "tgamma", "lgamma", "sincos"};
        std::set<std::string, std::less<>> all;
        for (const char* base : bases) {
            // Each base name yields its double, float and long double forms, plain and as a
            // builtin: "sin" gives sin, sinf, sinl, __builtin_sin, __builtin_sinf and
            // __builtin_sinl.
            for (const char* suffix : {"", "f", "l"}) {
                all.insert(std::string(base) + suffix);
                all.insert(std::string("__builtin_") + base + suffix);
            }
        }
        // A complex number made from its angle takes the library's sine and cosine.
        all.insert("polar");
        return all;
    }();
    return names;
}

// Paths relative to the root. checkTree insists on game/ but passes over any other folder here
// that is missing.
const char* const kCheckedFolders[] = {"game", "script", "campaign", "engine/math"};

// Plain ASCII ranges, so the result does not depend on the locale. Digits count too, which is why
// tokens() must test for a number before it tests for an identifier.
bool isIdentifierChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The text is an owned copy, so tokens stay usable after the scanned text is gone. Keywords are
// marked as identifiers too; isKeyword tells them apart later.
struct Token {
    std::string text;
    int line = 0;
    bool identifier = false;
};

/// Identifiers and punctuation of a C++ text, without comments, literals and numbers.
class Tokenizer {
public:
    explicit Tokenizer(std::string_view text) : text_(text) {}

    // Walks the text once, and every branch moves at_ forward, so the loop ends. The order of the
    // branches matters: comments, literals and numbers are recognised before their characters
    // could be taken for names or punctuation. The position is not reset, so a second call on the
    // same object returns nothing.
    std::vector<Token> tokens() {
        std::vector<Token> out;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\n') {
                ++line_;
                ++at_;
            } else if (startsWith("//")) {
                // Stops on the newline instead of behind it, so the newline branch above counts
                // that line.
                skipPast("\n", false);
            } else if (startsWith("/*")) {
                skipPast("*/", true);
            } else if (c == 'R' && peek(1) == '"' && !(at_ > 0 && isIdentifierChar(text_[at_ - 1]))) {
                skipRawString();
            } else if (c == '"') {
                skipQuoted('"');
            } else if (c == '\'') {
                // After a digit it separates digit groups (1'000); elsewhere it opens a character.
                if (at_ > 0 && isIdentifierChar(text_[at_ - 1])) {
                    ++at_;
                } else {
                    skipQuoted('\'');
                }
            } else if (isDigit(c) || (c == '.' && isDigit(peek(1)))) {
                // Must come before the identifier branch, or the digits and letters of 1e5f would
                // come out as a name.
                skipNumber();
            } else if (isIdentifierChar(c)) {
                const std::size_t start = at_;
                while (at_ < text_.size() && isIdentifierChar(text_[at_])) ++at_;
                out.push_back({std::string(text_.substr(start, at_ - start)), line_, true});
            } else if (startsWith("::") || startsWith("->")) {
                // Kept as one token because scanSource compares the token before a name with "::"
                // and "->". Split up, sound->exp(2) would show ">" before exp and be reported as a
                // plain call.
                out.push_back({std::string(text_.substr(at_, 2)), line_, false});
                at_ += 2;
            } else {
                // Blanks leave no token, so "std :: pow (" and "std::pow(" give the same sequence.
                if (c != ' ' && c != '\t' && c != '\r') out.push_back({std::string(1, c), line_, false});
                ++at_;
            }
        }
        return out;
    }

private:
    // Past the end it gives a null character, which matches none of the characters the callers
    // look for.
    char peek(std::size_t ahead) const { return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0'; }
    bool startsWith(std::string_view s) const { return text_.substr(at_).starts_with(s); }

    // Adds the newlines in the half-open range from..to, for skips that jump over several lines at
    // once.
    void countLines(std::size_t from, std::size_t to) {
        line_ += static_cast<int>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(from),
                                             text_.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
    }

    // The flag decides two things: whether the newlines passed over are counted, and whether the
    // end mark itself is consumed. Without an end mark the rest of the text is skipped.
    void skipPast(std::string_view end, bool countNewlines) {
        const std::size_t found = text_.find(end, at_ + 2);
        const std::size_t stop =
            found == std::string_view::npos ? text_.size() : found + (countNewlines ? end.size() : 0);
        if (countNewlines) countLines(at_, stop);
        at_ = stop;
    }

    void skipQuoted(char quote) {
        ++at_;
        // An unclosed literal ends at the line break, which is left for tokens() to count, so one
        // stray quote does not swallow the rest of the file.
        while (at_ < text_.size() && text_[at_] != quote && text_[at_] != '\n') {
            // A backslash takes the next character with it, so the escaped quote in "a\"b" does
            // not end the literal.
            at_ += text_[at_] == '\\' ? 2 : 1;
        }
        // The bound is tested again because a backslash as the last character of the text carries
        // at_ one past the end.
        if (at_ < text_.size() && text_[at_] == quote) ++at_;
    }

    void skipRawString() {
        const std::size_t open = text_.find('(', at_ + 2);
        if (open == std::string_view::npos) {
            at_ = text_.size();
            return;
        }
        // The closing mark repeats the delimiter between the quote and the parenthesis. For
        // R"x(cos(y))x" the delimiter is x and the mark is )x", so the parenthesis after y does
        // not end the string.
        const std::string close = ")" + std::string(text_.substr(at_ + 2, open - at_ - 2)) + "\"";
        const std::size_t found = text_.find(close, open);
        const std::size_t stop = found == std::string_view::npos ? text_.size() : found + close.size();
        countLines(at_, stop);
        at_ = stop;
    }

    void skipNumber() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            // A sign belongs to the number just behind an exponent letter: 1e-5 and 0x1p-3f are
            // skipped whole, while 1-2 stops at the minus.
            const bool exponentSign = (c == '+' || c == '-') && at_ > 0 &&
                                      std::string_view("eEpP").find(text_[at_ - 1]) != std::string_view::npos;
            if (!isIdentifierChar(c) && c != '.' && c != '\'' && !exponentSign) break;
            ++at_;
        }
    }

    // A view, not a copy: the text must outlive the Tokenizer.
    std::string_view text_;
    std::size_t at_ = 0;
    int line_ = 1;
};

/// Words that can stand before a "::" that opens a global name: the name
/// after them is the library's, not a member of a class called so.
bool isKeyword(std::string_view word) {
    // The transparent comparator lets a string_view be looked up without making a string of it.
    static const std::set<std::string, std::less<>> keywords = {
        "return", "case",   "else",    "throw",    "co_return", "co_yield",  "co_await", "do",         "new",
        "delete", "sizeof", "not",     "and",      "or",        "xor",       "bitand",   "bitor",      "compl",
        "not_eq", "and_eq", "or_eq",   "xor_eq",   "const",     "constexpr", "static",   "inline",     "auto",
        "double", "float",  "int",     "long",     "short",     "unsigned",  "signed",   "char",       "bool",
        "void",   "extern", "mutable", "volatile", "goto",      "typedef",   "using",    "static_cast"};
    return keywords.contains(word);
}

/// Whether the ">" before a "::" closes a template's argument list (Table<int>::log)
/// rather than being a comparison (a > ::sin(x)).
bool closesTemplateArguments(const std::vector<Token>& tokens, std::size_t close) {
    int depth = 0;
    // Walks backwards from the ">" at close, pairing brackets. In Table<int>::log the depth goes
    // to 1 at ">" and back to 0 at "<", and the name Table before it settles the answer. In a >
    // ::sin(x) no "<" turns up, so the walk ends at a boundary or at the first token with false.
    // Nested lists work because the tokenizer emits ">>" as two tokens.
    for (std::size_t i = close + 1; i-- > 0;) {
        const std::string& text = tokens[i].text;
        if (text == ">") ++depth;
        if (text == "<" && --depth == 0) return i > 0 && tokens[i - 1].identifier && !isKeyword(tokens[i - 1].text);
        if (text == ";" || text == "{" || text == "}" || text == "(" || text == ")") return false;
    }
    return false;
}

/// Test code may use the C library as a reference; DetMath is where the rule's maths lives.
bool isExempt(const std::string& relative) {
    // Expects a path relative to the root with forward slashes, as checkTree builds it. The whole
    // path is compared, so a DetMath.cpp in another folder is still scanned.
    if (relative == "engine/math/DetMath.cpp" || relative == "engine/math/DetMath.h") return true;
    return relative.starts_with("tests/") || relative.find("/tests/") != std::string::npos;
}

}  // namespace

std::vector<Finding> scanSource(std::string_view text, const std::string& file) {
    const std::vector<Token> tokens = Tokenizer(text).tokens();
    std::vector<Finding> findings;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const Token& token = tokens[k];
        if (!token.identifier || !forbiddenNames().contains(token.text)) continue;
        const std::string previous = k > 0 ? tokens[k - 1].text : std::string();
        const bool called = k + 1 < tokens.size() && tokens[k + 1].text == "(";
        std::string call = token.text;
        bool forbidden = false;
        if (token.text.starts_with("__builtin_")) {
            forbidden = true;
        } else if (previous == "::") {
            // std:: and the global namespace are the C library's; any other qualifier
            // (a namespace, a class, a template's "<...>") is ours.
            const std::string before = k >= 2 ? tokens[k - 2].text : std::string();
            // A "::" with nothing before it, or with a keyword as in return ::sin(x), opens a
            // global name and is not qualified. detmath::sin is qualified and passes; std::sin is
            // qualified too but is caught by the test for std.
            const bool qualified = k >= 2 && ((tokens[k - 2].identifier && !isKeyword(before)) ||
                                              (before == ">" && closesTemplateArguments(tokens, k - 2)));
            // No parenthesis is required here, so using std::atan2; and taking the address of
            // std::log count as well.
            forbidden = !qualified || before == "std";
            call = (before == "std" ? "std::" : "::") + token.text;
        } else if (previous != "." && previous != "->") {
            // A bare name counts when a parenthesis follows, which lets a variable such as int exp
            // = 1 pass.
            forbidden = called;
        }
        if (forbidden) findings.push_back({file, token.line, call});
    }
    return findings;
}

AllowList parseAllowList(std::string_view text) {
    AllowList list;
    std::istringstream lines{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Blank and comment lines are counted too, so the number in an error matches the line in
        // the file.
        ++number;
        const std::size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') continue;
        const std::size_t end = line.find_first_of(" \t", start);
        const std::size_t reason = end == std::string::npos ? std::string::npos : line.find_first_not_of(" \t\r", end);
        if (reason == std::string::npos) {
            list.errors.push_back("allow-list line " + std::to_string(number) + " gives no reason for " +
                                  line.substr(start));
            continue;
        }
        // The first blank ends the path, so a path with a space in it cannot be listed. A path
        // given twice keeps its last reason.
        list.reasons[line.substr(start, end - start)] = line.substr(reason);
    }
    return list;
}

Report checkTree(const std::filesystem::path& root, const AllowList& allowed) {
    Report report;
    report.errors = allowed.errors;
    // Without game/ the root is wrong, and finding nothing would pass for clean.
    std::error_code error;
    if (!std::filesystem::is_directory(root / "game", error)) {
        report.errors.push_back("no game/ folder under " + root.string());
        return report;
    }
    for (const auto& [path, reason] : allowed.reasons) {
        // A stale entry is an error, so the list cannot keep excusing files that have moved or
        // gone.
        if (!std::filesystem::is_regular_file(root / path, error)) {
            report.errors.push_back("allow-list names " + path + ", which does not exist");
        }
    }
    std::vector<std::string> files;
    for (const char* folder : kCheckedFolders) {
        const std::filesystem::path base = root / folder;
        if (!std::filesystem::is_directory(base, error)) continue;
        for (auto it = std::filesystem::recursive_directory_iterator(base, error);
             it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (error) {
                report.errors.push_back("cannot list " + base.string() + ": " + error.message());
                break;
            }
            if (!it->is_regular_file(error) || !isSourceFile(it->path())) continue;
            // Forward slashes on every platform, so the path compares equal to allow-list entries
            // and to the paths in isExempt.
            files.push_back(std::filesystem::relative(it->path(), root).generic_string());
        }
    }
    // Directory iteration has no specified order; sorting keeps the report the same from run to
    // run.
    std::sort(files.begin(), files.end());
    for (const std::string& relative : files) {
        if (isExempt(relative) || allowed.reasons.contains(relative)) continue;
        bool ok = false;
        const std::string text = readSourceFile(root / relative, ok);
        if (!ok) {
            // An unreadable file is recorded and the scan goes on, so one run reports as much as
            // it can.
            report.errors.push_back("cannot read " + relative);
            continue;
        }
        for (Finding& finding : scanSource(text, relative)) report.findings.push_back(std::move(finding));
    }
    return report;
}

int run(const std::vector<std::string>& arguments, std::ostream& out) {
    if (arguments.size() != 2) {
        out << "usage: lockstep_check <source root> <allow-list file>\n";
        return 2;
    }
    bool ok = false;
    const std::string listText = readSourceFile(arguments[1], ok);
    if (!ok) {
        out << "lockstep maths: cannot read the allow-list " << arguments[1] << "\n";
        return 2;
    }
    const Report report = checkTree(arguments[0], parseAllowList(listText));
    for (const std::string& error : report.errors) out << "lockstep maths: " << error << "\n";
    for (const Finding& finding : report.findings) {
        out << finding.file << ":" << finding.line << ": " << finding.call
            << " feeds game state from the C library; use engine/math/DetMath\n";
    }
    // Findings have been printed by now, but an error still decides the exit code, because an
    // incomplete check proves nothing about the rest.
    if (!report.errors.empty()) return 2;
    if (!report.findings.empty()) {
        out << "lockstep maths: " << report.findings.size()
            << " call(s) may differ between machines; a file that only draws or plays sound may be "
               "allow-listed with its reason\n";
        return 1;
    }
    return 0;
}

}  // namespace lockstep
