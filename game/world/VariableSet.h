#pragma once
// Named text variables of a mission (and of the campaign): two parallel lists
// in insertion order. Names compare without regard to ASCII case; the first
// spelling used is kept.

#include <cstdint>
#include <vector>

#include "engine/string/String.h"

class BIStream;
class BOStream;

class VariableSet {
public:
    static constexpr std::int32_t kVersion = 1;
    /// The most variables a stored table may hold.
    static constexpr std::uint32_t kMaxCount = 1u << 20;

    void removeAll();
    void set(const String& name, const String& value);
    /// The value, or "" when no variable has the name.
    String get(const String& name) const;
    /// "varTableHeader" of any version. False on a wrong tag, a failed stream,
    /// a count that cannot fit the bytes left or two counts that differ; a
    /// failed read leaves the set empty.
    bool read(BIStream& in);
    bool write(BOStream& out) const;

    std::size_t size() const { return names.size(); }

    std::vector<String> values;
    std::vector<String> names;

private:
    std::int32_t indexOf(const String& name) const;
};

/// Name equality of variables and timers: ASCII case is ignored.
bool sameRecordName(const String& a, const String& b);

/// Reads a u32 count and that many Strings, appending them as read; false
/// when the count is over the cap, cannot fit the bytes left or the stream fails.
bool readStringList(BIStream& in, std::vector<String>& out, std::uint32_t cap);
/// The u32 count, then the Strings.
void writeStringList(BOStream& out, const std::vector<String>& list);
