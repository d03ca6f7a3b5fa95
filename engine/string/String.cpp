// Representations, construction and edits of String.

#include "engine/string/String.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <ostream>
#include <stdexcept>

static_assert(sizeof(String) == sizeof(char*), "a String is one pointer");
static_assert(sizeof(String::Rep) == 12, "three 32-bit words precede the characters");
// repOf() finds a header by stepping back sizeof(Rep) from the text, so this must hold for the
// static block as it does for allocated ones.
static_assert(offsetof(String::EmptyRep, text) == sizeof(String::Rep), "the empty text follows its header");

// Initialized at compile time, because a String with static storage in another source file may be
// constructed before any run-time initializer here would have run.
constinit String::EmptyRep String::emptyRep = {{1, 0, 0}, {0, 0, 0, 0}};
constinit std::int32_t String::caseSensitivity = 1;

namespace {

std::uint32_t clippedLength(const char* text, std::uint32_t count) {
    // strnlen never reads past count bytes, so a counted buffer needs no terminator.
    return static_cast<std::uint32_t>(strnlen(text, count));
}

// Takes 64 bits so that callers can pass a sum that has not yet been cut to 32 bits, where it
// could wrap round to a small, valid-looking length.
void checkLength(std::uint64_t length) {
    if (length > String::maxLength) throw std::length_error("String too long");
}

}  // namespace

// --- Representations ---------------------------------------------------------

char* String::newRep(std::uint32_t capacity, std::uint32_t length) {
    // Either way the caller receives one counted reference and owes one release(). A length of 0
    // with a capacity above 0 still gets its own block, which is what reserving room in an empty
    // string relies on.
    if (capacity == 0 && length == 0) {
        ++emptyRep.rep.refCount;
        return emptyRep.text;
    }
    capacity = std::max(capacity, length);
    checkLength(capacity);
    // malloc rather than new: grow() hands a private block to realloc.
    void* block = std::malloc(sizeof(Rep) + std::size_t{capacity} + 1);
    if (block == nullptr) throw std::bad_alloc();
    Rep* rep = ::new (block) Rep{1, capacity, length};
    char* text = reinterpret_cast<char*>(rep + 1);
    // Only the terminator is written here; the caller must fill the length characters before it.
    text[length] = '\0';
    return text;
}

char* String::copyRep(std::uint32_t capacity, std::uint32_t length, const char* source) {
    char* text = newRep(capacity, length);
    // With length 0 the source may be null, as when a String is built from a null pointer, and
    // memcpy must not be given one.
    if (length > 0) std::memcpy(text, source, length);
    return text;
}

char* String::newFilledRep(std::uint32_t capacity, std::uint32_t length, char c) {
    char* text = newRep(capacity, length);
    if (length > 0) std::memset(text, c, length);
    return text;
}

void String::release(char* text) noexcept {
    Rep* rep = repOf(text);
    if (--rep->refCount == 0) {
        // The static block's starting reference belongs to no String, so balanced releases cannot
        // bring its count to 0. Getting here with it means that a reference was released twice.
        assert(text != emptyRep.text);
        std::free(rep);
    }
}

// --- Construction and assignment ---------------------------------------------

String::String(const char* text, std::uint32_t count) {
    // A NUL inside the counted range ends the text: the five bytes of "ab\0cd" give length 2.
    const std::uint32_t length = text ? clippedLength(text, count) : 0;
    text_ = copyRep(length, length, text);
}

String::String(const char* text, std::uint32_t position, std::uint32_t count) {
    if (!text || text[0] == '\0') {
        text_ = newRep(0, 0);
        return;
    }
    // Both limits are clipped to the text: "hello" from position 3 with count 10 has total 5 and
    // gives the two characters "lo", and position 9 becomes 5 and gives the empty string.
    const std::uint32_t total = clippedLength(text, npos);
    position = std::min(position, total);
    const std::uint32_t length = std::min(count, total - position);
    text_ = copyRep(length, length, text + position);
}

String String::fromSubstring(const String& other, std::uint32_t position, std::uint32_t count) {
    const std::uint32_t otherLength = other.length();
    if (position == 0 && count >= otherLength) return other;
    position = std::min(position, otherLength);
    const std::uint32_t length = std::min(count, otherLength - position);
    // copyRep already counted this one owner, so Adopt takes the text without raising the count.
    // The range comes from stored lengths, so embedded NULs are kept, unlike in substr().
    return String(Adopt{}, copyRep(length, length, other.text_ + position));
}

String& String::operator=(String&& other) noexcept {
    // Without this test, moving a string onto itself would release its own text and leave it
    // empty.
    if (this != &other) {
        release(text_);
        text_ = other.text_;
        // The source is left as a valid empty string, and the count is raised to match the
        // release() its destructor will do.
        other.text_ = emptyRep.text;
        ++emptyRep.rep.refCount;
    }
    return *this;
}

String& String::assign(const String& other) noexcept {
    // Raise the other's count before releasing ours: assigning a string to itself is safe.
    ++other.rep()->refCount;
    release(text_);
    text_ = other.text_;
    return *this;
}

String& String::assign(const String& other, std::uint32_t position, std::uint32_t count) {
    const std::uint32_t otherLength = other.length();
    if (position == 0 && count >= otherLength) return assign(other);
    position = std::min(position, otherLength);
    // other may be this string: edit() sees that the source lies in its own characters and builds
    // a new block.
    replace(0, length(), other, position, std::min(count, otherLength - position));
    return *this;
}

// The temporary copies the text before the old block is released, so text may point into this very
// string.
String& String::assignText(const char* text) { return assign(String(text)); }

// --- Edits -------------------------------------------------------------------

template <typename Writer>
char* String::edit(std::uint32_t at, std::uint32_t removeCount, const char* source, std::uint32_t insertCount,
                   Writer writeInserted) {
    // Clips the range, then takes one of three ways: the shared empty block, a change in place, or
    // a new block. writeInserted receives the start of a gap of insertCount characters and must
    // fill all of it; source serves only the overlap test. For "abcdef" with at 2, two removed and
    // three inserted, tail is 2 and wanted is 7.
    Rep* own = rep();
    const std::uint32_t oldLength = own->length;
    at = std::min(at, oldLength);
    const std::uint32_t removed = std::min(removeCount, oldLength - at);
    const std::uint32_t tail = oldLength - at - removed;
    const std::uint64_t wanted = std::uint64_t{oldLength} - removed + insertCount;
    checkLength(wanted);
    const auto newLength = static_cast<std::uint32_t>(wanted);

    if (newLength == 0) {
        release(text_);
        text_ = newRep(0, 0);
        // at is 0 here, since nothing can remain only when the removal starts at the front.
        return text_ + at;
    }

    // A source inside our own characters would be overwritten by the move.
    const std::less<const char*> before;
    // std::less orders pointers into unrelated blocks, which plain < does not promise.
    const bool sourceOutside = source == nullptr || before(source, text_) || !before(source, text_ + oldLength);
    if (own->refCount == 1 && own->capacity >= newLength && sourceOutside) {
        // The tail moves before the gap is written, or a longer insertion would overwrite it. The
        // old terminator is not part of the tail, so it is set anew below.
        std::memmove(text_ + at + insertCount, text_ + at + removed, tail);
        writeInserted(text_ + at);
        own->length = newLength;
        text_[newLength] = '\0';
        return text_ + at;
    }

    // Growth doubles. A copy forced only by sharing keeps the old capacity:
    // doubling there too made copy-edit-assign loops (an edit box's every
    // key) double the block each time, to gigabytes within thirty edits.
    const bool forcedBySharing = own->refCount > 1 && own->capacity >= newLength;
    const std::uint64_t doubled = std::min<std::uint64_t>(std::uint64_t{own->capacity} * 2, maxLength);
    // With capacity 10, a private text growing to 11 gets 20, and one growing to 30 gets exactly
    // 30.
    const std::uint64_t capacity = forcedBySharing ? own->capacity : std::max<std::uint64_t>(doubled, newLength);
    char* fresh = newRep(static_cast<std::uint32_t>(capacity), newLength);
    std::memcpy(fresh, text_, at);
    writeInserted(fresh + at);
    std::memcpy(fresh + at + insertCount, text_ + at + removed, tail);
    // The old block must last until here: both copies read from it, and so does writeInserted when
    // the source is part of this string.
    release(text_);
    text_ = fresh;
    return text_ + at;
}

char* String::replace(std::uint32_t at, std::uint32_t removeCount, const String& source, std::uint32_t sourcePosition,
                      std::uint32_t sourceCount) {
    const std::uint32_t sourceLength = source.length();
    sourcePosition = std::min(sourcePosition, sourceLength);
    const std::uint32_t inserted = std::min(sourceCount, sourceLength - sourcePosition);
    const char* from = source.text_ + sourcePosition;
    return edit(at, removeCount, from, inserted, [from, inserted](char* to) { std::memcpy(to, from, inserted); });
}

String& String::appendFill(std::uint32_t count, char c) {
    edit(length(), 0, nullptr, count, [count, c](char* to) { std::memset(to, c, count); });
    return *this;
}

String& String::insert(std::uint32_t at, const String& source, std::uint32_t position, std::uint32_t count) {
    replace(at, 0, source, position, count);
    return *this;
}

String& String::erase(std::uint32_t position, std::uint32_t count) {
    // Erasing everything also gives up any reserved capacity, because edit() then switches to the
    // shared empty block.
    edit(position, count, nullptr, 0, [](char*) {});
    return *this;
}

String& String::resize(std::uint32_t newLength, char fill) {
    const std::uint32_t current = length();
    if (newLength < current) {
        erase(newLength, npos);
    } else if (newLength > current) {
        append(newLength - current, fill);
    }
    return *this;
}

String& String::replaceAll(const String& pattern, const String& replacement) {
    if (!replaceAllWithin(pattern, replacement, maxLength)) throw std::length_error("String too long");
    return *this;
}

bool String::replaceAllWithin(const String& pattern, const String& replacement, std::uint32_t limit) {
    const std::uint32_t length = this->length();
    // Without a match the text stays as it is, and the answer is just whether it already fits the
    // limit.
    const std::int32_t firstMatch = pattern.empty() ? -1 : find(pattern, 0);
    if (firstMatch == -1) return length <= limit;
    // Hold the texts: either may be this string itself, which the swap below replaces.
    const String what(pattern);
    const String with(replacement);
    const std::uint32_t patternLength = what.length();
    const std::uint32_t replacementLength = with.length();

    // One pass into a new text: editing in place would move the rest of the
    // text once per occurrence.
    // The result's length after the occurrences seen so far; when each one
    // lengthens the text, passing the limit is known at once.
    const bool growing = replacementLength > patternLength;
    std::int64_t resultLength = length;
    String result;
    result.reserve(std::min(length, limit));
    std::uint32_t copied = 0;
    // The search resumes after the matched text, so matches never overlap: replacing "aa" by "b"
    // in "aaa" gives "ba".
    for (std::int32_t p = firstMatch; p != -1; p = find(what, copied)) {
        resultLength += std::int64_t{replacementLength} - patternLength;
        // Replacing X by yy in "aXbX" with limit 5 counts 4, 5, 6 and stops at the second match.
        // When the text shrinks, a length above the limit may still come down, so that case is
        // judged only after the loop.
        if (growing && resultLength > limit) return false;
        const auto at = static_cast<std::uint32_t>(p);
        result.append(*this, copied, at - copied);
        result.append(with);
        copied = at + patternLength;
    }
    if (resultLength > limit) return false;
    result.append(*this, copied, length - copied);
    if (result.empty()) result = String();  // give back the reserved block: empty strings share one
    // This string is untouched up to here, which is why a refusal or an exception leaves it
    // unchanged. The old text leaves with result.
    swap(result);
    return true;
}

void String::throwOutOfRange() { throw std::out_of_range("String index out of range"); }

char& String::terminatorAt(std::uint32_t index) {
    if (index > length()) throwOutOfRange();
    if (text_ == emptyRep.text) {
        thread_local char spare;
        // Cleared on each call, so that something written through an earlier reference is not read
        // back as the terminator.
        spare = '\0';
        return spare;
    }
    // The caller may write through the reference, so a shared block is copied even if it only
    // means to read.
    if (rep()->refCount > 1) detach();
    return text_[index];
}

void String::grow(std::uint32_t newCapacity) {
    const std::uint32_t len = length();
    // Only a private block from malloc may go to realloc; the static empty block and shared ones
    // are copied below instead.
    if (text_ != emptyRep.text && rep()->refCount == 1 && newCapacity > rep()->capacity) {
        // A text built a few bytes at a time grows often: realloc can extend
        // the block in place, or move a large one without copying its pages.
        checkLength(newCapacity);
        void* block = std::realloc(rep(), sizeof(Rep) + std::size_t{newCapacity} + 1);
        if (block == nullptr) throw std::bad_alloc();
        auto* moved = static_cast<Rep*>(block);
        // realloc carried over the count, the length and the characters with their terminator, so
        // only the capacity changes. Had it failed, the old block and text_ would still be valid.
        moved->capacity = newCapacity;
        text_ = reinterpret_cast<char*>(moved + 1);
        return;
    }
    char* fresh = copyRep(newCapacity, len, text_);
    release(text_);
    text_ = fresh;
}

void String::detach() {
    const std::uint32_t len = length();
    // The copy is exactly as large as the text, so spare capacity of the shared block is not
    // carried over.
    char* fresh = copyRep(len, len, text_);
    release(text_);
    text_ = fresh;
}

char* String::toLower() {
    if (rep()->refCount > 1) detach();
    // Stops at the first NUL, so characters after an embedded one keep their case. An empty string
    // still points to the shared block here, but the loop ends before writing to it.
    for (char* p = text_; *p; ++p) {
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    }
    return text_;
}

String String::lowered() const {
    // The copy shares this string's block, so toLower() sees a count above 1 and detaches before
    // it changes a character.
    String out(*this);
    if (!out.empty()) out.toLower();
    return out;
}

char* String::toUpper() {
    if (rep()->refCount > 1) detach();
    for (char* p = text_; *p; ++p) {
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    }
    return text_;
}

// Goes through the C-text constructor, so even the whole range is copied, where fromSubstring()
// would share it.
String String::substr(std::uint32_t position, std::uint32_t count) const { return String(text_, position, count); }

std::uint32_t String::copy(char* destination, std::uint32_t count, std::uint32_t position) const {
    const std::uint32_t len = length();
    position = std::min(position, len);
    const std::uint32_t n = std::min(count, len - position);
    if (n > 0) std::memcpy(destination, text_ + position, n);
    return n;
}

// --- Concatenation -----------------------------------------------------------

String concatStrings(const String& left, const String& right) {
    String result(left);
    // result still shares left's block, so the append builds a new one and left is not changed.
    result.append(right);
    return result;
}

String concatCStringString(const char* left, const String& right) {
    // A null left counts as empty text.
    String result(left);
    result.append(right);
    return result;
}

String concatStringCString(const String& left, const char* right) {
    String result(left);
    result.append(String(right));
    return result;
}

// Writes length() bytes, embedded NULs included; being an unformatted write, it ignores the
// stream's width and fill.
std::ostream& operator<<(std::ostream& out, const String& s) { return out.write(s.c_str(), s.length()); }
