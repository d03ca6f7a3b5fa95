/*
 * Holds text variables as names and values that share an index, and saves them as a tagged table.
 * Lookups go through indexOf, a linear search using sameRecordName; set either replaces a value in
 * place or appends to both lists. The name comparison and the string list format are shared with
 * the timer table.
 */
#include "game/world/VariableSet.h"

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"

namespace {

constexpr const char* kVariableTableTag = "varTableHeader";

}  // namespace

bool sameRecordName(const String& a, const String& b) { return a.compareNoCase(b) == 0; }

bool readStringList(BIStream& in, std::vector<String>& out, std::uint32_t cap) {
    std::uint32_t count = 0;
    in.readUInt(count);
    // Each string is counted as at least 4 bytes when the count is checked against what is left.
    if (in.failed() || !streamlimits::countFits(in, count, 4, cap)) {
        in.setState(Stream::kFail);
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        String value;
        in.readString(value);
        // Strings read before a failure stay in out, so callers either read into a temporary list
        // or clear theirs afterwards.
        if (in.failed()) return false;
        out.push_back(value);
    }
    return true;
}

void writeStringList(BOStream& out, const std::vector<String>& list) {
    out.writeUInt(static_cast<std::uint32_t>(list.size()));
    for (const String& s : list) out.writeString(s);
}

void VariableSet::removeAll() {
    values.clear();
    names.clear();
}

std::int32_t VariableSet::indexOf(const String& name) const {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (sameRecordName(names[i], name)) return static_cast<std::int32_t>(i);
    }
    return -1;
}

void VariableSet::set(const String& name, const String& value) {
    const std::int32_t i = indexOf(name);
    if (i >= 0) {
        values[static_cast<std::size_t>(i)] = value;
        return;
    }
    // Both lists grow together, which keeps each value at its name's index.
    names.push_back(name);
    values.push_back(value);
}

String VariableSet::get(const String& name) const {
    const std::int32_t i = indexOf(name);
    return i >= 0 ? values[static_cast<std::size_t>(i)] : String();
}

bool VariableSet::read(BIStream& in) {
    StreamHeader header;
    header.read(in);
    if (header.tag != kVariableTableTag) return false;
    // Clearing waits until the tag has matched, so another kind of table leaves the variables
    // alone. From here on a failure leaves the set empty, because the local lists are moved in
    // only at the end.
    removeAll();
    std::vector<String> readNames;
    std::vector<String> readValues;
    // The two lists are parallel: a table whose counts differ is damaged.
    if (!readStringList(in, readNames, kMaxCount) || !readStringList(in, readValues, kMaxCount) ||
        readNames.size() != readValues.size()) {
        in.setState(Stream::kFail);
        return false;
    }
    names = std::move(readNames);
    values = std::move(readValues);
    return !in.failed();
}

bool VariableSet::write(BOStream& out) const {
    // Names are written before values, the order in which read takes them.
    StreamHeader(String(kVariableTableTag), kVersion).write(out);
    writeStringList(out, names);
    writeStringList(out, values);
    return !out.failed();
}
