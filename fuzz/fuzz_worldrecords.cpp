// The World's stored records from outside bytes: the first byte chooses the
// record ("<world_zone>", variables, timers, "<Player>", "<Team>", "<PInfoH>",
// "<mph>", "<mnob>", the speech list, "<ambientSound>", a turn group's "CT"),
// the rest is read as it. What was read writes as it reads again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzInput.h"
#include "game/world/World.h"

namespace {

// The World is built and reset once, on the first call, and then lives as long as the process, so
// later inputs meet the same object without another reset. The global is assigned again on every
// call, which makes theWorld point here even if it was changed in between.
World& fuzzWorld() {
    static World* world = [] {
        auto* w = new World();
        // The global is set before reset() runs, so code that looks up theWorld during the reset
        // finds this object.
        theWorld = w;
        w->reset();
        return w;
    }();
    theWorld = world;
    return *world;
}

// The string is built with an explicit length, so zero bytes inside a record are kept and the
// later comparison covers the whole text.
std::string writtenBy(const std::function<void(BOStream&)>& write) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    write(out);
    return std::string(file->text().c_str(), file->text().length());
}

/// Reads the bytes into a fresh record; when that succeeds, what it writes
/// must read back and write the same bytes.
template <typename Record, typename Read, typename Write>
void check(const std::uint8_t* data, std::size_t size, Read read, Write write) {
    Ref<RamFile> file = makeRef<RamFile>();
    file->openReadOnly(data, static_cast<std::int32_t>(size));
    BIStream in(true, file.get());
    in.seek(0);
    Record first{};
    // Input the reader rejects ends the run quietly; the round-trip rule binds only records that
    // were accepted.
    if (!read(first, in)) return;
    const std::string once = writtenBy([&](BOStream& out) { write(first, out); });
    Ref<RamFile> again = makeRef<RamFile>();
    again->openReadOnly(once.data(), static_cast<std::int32_t>(once.size()));
    BIStream againIn(true, again.get());
    againIn.seek(0);
    Record second{};
    if (!read(second, againIn)) __builtin_trap();
    const std::string twice = writtenBy([&](BOStream& out) { write(second, out); });
    // The two written forms are compared with each other, not with the input: the input may hold a
    // form the writer does not produce, but the written form has to be stable.
    if (once != twice) __builtin_trap();
}

// Gives the World's speech list the read and write shape that check() needs. It holds no data, so
// both of check()'s records act on theWorld: the second read goes into the World the first one
// used, not into a fresh one.
struct SpeechList {
    bool read(BIStream& in) { return theWorld->readSpeechList(in); }
    void write(BOStream& out) const { theWorld->writeSpeechList(out); }
};

struct Timers {
    // Members are initialised in declaration order and set is constructed from clock, so clock has
    // to stay above it.
    std::int64_t clock = 0;
    TimerSet set{clock};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();
    // Must run before the switch, since the speech list case goes through theWorld.
    fuzzWorld();
    // With an input of one byte, n is 0 and the chosen reader is given an empty body.
    const std::uint8_t* body = data + 1;
    const std::size_t n = size - 1;
    // The remainder makes every byte a valid choice: 25 % 11 is 3 and picks Player, while 10 has
    // no case of its own and reaches the default. A new record needs both a case and a larger
    // divisor.
    switch (data[0] % 11) {
        case 0:
            check<Zone>(
                body, n, [](Zone& r, BIStream& in) { return r.read(in); },
                [](const Zone& r, BOStream& out) { r.write(out); });
            break;
        case 1:
            check<VariableSet>(
                body, n, [](VariableSet& r, BIStream& in) { return r.read(in); },
                [](const VariableSet& r, BOStream& out) { r.write(out); });
            break;
        case 2:
            check<Timers>(
                body, n, [](Timers& r, BIStream& in) { return r.set.read(in); },
                [](const Timers& r, BOStream& out) { r.set.write(out); });
            break;
        case 3:
            // The write lambda takes a non-const Player, unlike its neighbours; this works because
            // check() passes its own non-const record.
            check<Player>(
                body, n, [](Player& r, BIStream& in) { return r.read(in); },
                [](Player& r, BOStream& out) { r.write(out); });
            break;
        case 4:
            check<Team>(
                body, n, [](Team& r, BIStream& in) { return r.read(in); },
                [](const Team& r, BOStream& out) { r.write(out); });
            break;
        case 5:
            check<PlayerInfoHeader>(
                body, n, [](PlayerInfoHeader& r, BIStream& in) { return r.read(in); },
                [](const PlayerInfoHeader& r, BOStream& out) { r.write(out); });
            break;
        case 6:
            check<MPlayerHeader>(
                body, n, [](MPlayerHeader& r, BIStream& in) { return r.read(in); },
                [](const MPlayerHeader& r, BOStream& out) { r.write(out); });
            break;
        case 7:
            check<MinimapObjective>(
                body, n, [](MinimapObjective& r, BIStream& in) { return r.read(in); },
                [](const MinimapObjective& r, BOStream& out) { r.write(out); });
            break;
        case 8:
            check<SpeechList>(
                body, n, [](SpeechList& r, BIStream& in) { return r.read(in); },
                [](const SpeechList& r, BOStream& out) { r.write(out); });
            break;
        case 9:
            check<AmbientSound>(
                body, n, [](AmbientSound& r, BIStream& in) { return r.read(in); },
                [](const AmbientSound& r, BOStream& out) { r.write(out); });
            break;
        default:
            check<TurnGroup>(
                body, n, [](TurnGroup& r, BIStream& in) { return r.read(in); },
                [](const TurnGroup& r, BOStream& out) { r.write(out); });
            break;
    }
    return 0;
}
