/*
 * Puts text and raw bytes into a File. The numbertext functions turn a number into a prefix and
 * digits, which go through writePadded as texts do; raw bytes skip the padding. Output begins with
 * writeCheck, which decides whether anything is written, and ends with afterWrite, run after a
 * refused write too. A refused write is kept as fail and bad in the stream's state, so chained
 * calls need not test each result.
 */
#include "engine/stream/TOStream.h"

#include <cstring>

#include "engine/stream/NumberText.h"

TOStream::TOStream() = default;

TOStream::TOStream(bool retain, File* file) { attach(retain, file); }

TOStream::TOStream(const TOStream& other) : Stream(other) {}

TOStream::TOStream(const Stream& other) : Stream(other) {}

TOStream& TOStream::operator=(const TOStream& other) {
    assign(other);
    return *this;
}

bool TOStream::writeAll(const char* bytes, std::size_t n) {
    // An empty piece never reaches the file; the {} prefix that writeText passes even has a null
    // data pointer.
    if (n == 0) return true;
    // The range test comes first, so the cast to a 32-bit count below cannot change the value.
    if (n > static_cast<std::size_t>(INT32_MAX) ||
        file_->write(bytes, static_cast<std::int32_t>(n)) != static_cast<std::int32_t>(n)) {
        state_ |= kFail | kBad;
        return false;
    }
    return true;
}

TOStream& TOStream::write(const void* bytes, std::int32_t n) {
    if (!writeCheck()) return *this;
    // Refused before the cast to size_t, where -1 would become a huge count. A null pointer with n
    // 0 is accepted and writes nothing.
    if (n < 0 || (bytes == nullptr && n != 0)) {
        state_ |= kFail;
        return *this;
    }
    writeAll(static_cast<const char*>(bytes), static_cast<std::size_t>(n));
    afterWrite();
    return *this;
}

TOStream& TOStream::writePadded(std::string_view prefix, std::string_view text) {
    if (!writeCheck()) return *this;
    const std::int64_t used = static_cast<std::int64_t>(prefix.size()) + static_cast<std::int64_t>(text.size());
    // A text wider than the width is never cut; it just gets no fill. Width 8 with "-" and "42"
    // gives used 3 and pad 5: fill '0' makes "-0000042" with the internal flag and "00000-42"
    // without flags.
    const std::int64_t pad = width_ > used ? width_ - used : 0;
    // The internal flag wins when the left flag is set as well.
    const bool internal = (flags_ & kInternal) != 0;
    const bool left = !internal && (flags_ & kLeft) != 0;
    // Writes the fill in runs of at most 64 bytes, so the width needs no buffer of its size: a pad
    // of 150 goes out as 64, 64 and 22.
    auto writeFill = [this, pad]() {
        char run[64];
        std::memset(run, fill_, sizeof run);
        for (std::int64_t remaining = pad; remaining > 0;) {
            const std::size_t step = remaining < 64 ? static_cast<std::size_t>(remaining) : sizeof run;
            if (!writeAll(run, step)) return false;
            remaining -= static_cast<std::int64_t>(step);
        }
        return true;
    };
    // Each chain stops at the first piece the file refuses. The pieces before it stay written, and
    // writeAll has already set the state, so the result itself is not needed.
    bool ok = true;
    if (internal) {
        ok = writeAll(prefix.data(), prefix.size()) && writeFill() && writeAll(text.data(), text.size());
    } else if (left) {
        ok = writeAll(prefix.data(), prefix.size()) && writeAll(text.data(), text.size()) && writeFill();
    } else {
        ok = writeFill() && writeAll(prefix.data(), prefix.size()) && writeAll(text.data(), text.size());
    }
    (void)ok;
    afterWrite();
    return *this;
}

TOStream& TOStream::writeText(const char* text) { return writePadded({}, text == nullptr ? "" : text); }

// Passes the length along, so a NUL inside the String is written too; the char pointer overload
// stops at the first NUL.
TOStream& TOStream::writeText(const String& text) { return writePadded({}, {text.c_str(), text.length()}); }

TOStream& TOStream::writeInt(std::int32_t value) {
    const numbertext::Formatted out = numbertext::formatSigned(value, flags_);
    return writePadded(out.prefix, out.text);
}

TOStream& TOStream::writeUInt(std::uint32_t value) {
    const numbertext::Formatted out = numbertext::formatUnsigned(value, flags_);
    return writePadded(out.prefix, out.text);
}

TOStream& TOStream::writeDouble(double value) {
    const numbertext::Formatted out = numbertext::formatDouble(value, flags_, precision_);
    return writePadded(out.prefix, out.text);
}

TOStream& TOStream::writePointer(const void* pointer) {
    const numbertext::Formatted out = numbertext::formatPointer(pointer, flags_);
    return writePadded(out.prefix, out.text);
}

TOStream& TOStream::put(char c) {
    if (!writeCheck()) return *this;
    // The cast keeps a byte such as 0xFF at 255 where char is signed, instead of passing -1.
    if (file_->putc(static_cast<unsigned char>(c)) != 0) state_ |= kFail | kBad;
    afterWrite();
    return *this;
}

std::int32_t TOStream::sync() {
    dropLookAhead();
    return 0;
}

TOStream& TOStream::copyFrom(File* source) {
    if (!writeCheck()) return *this;
    if (source == nullptr) {
        state_ |= kFail;
        return *this;
    }
    if (!copyBytes(*source, *file_)) state_ |= kFail | kBad;
    afterWrite();
    return *this;
}

// The stream starts without a file and attaches in the body, once stringFile_ exists. Retaining
// gives the stream a reference of its own beside stringFile_, through which text() reads.
TOStringStream::TOStringStream(const String& initial) : stringFile_(makeRef<StringFile>(initial)) {
    attach(true, stringFile_.get());
}
