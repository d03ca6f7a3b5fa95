// Saved games of the starter skirmish, made by the program, damaged one value
// at a time at and past what a game reaches, then run as a player runs them:
// "qel -save <file> -ticks 300" in a process of its own. A damaged one is
// refused whole (one line, exit 1) and never played; one at the edge plays.
// A game at the last date the calendar shows saves a game that loads again.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/core/GameTime.h"
#include "game/net/Client.h"
#include "game/save_header/SaveHeader.h"
#include "game/world/CurrentWorld.h"
#include "game/world/World.h"
#include "main/ProgramMain.h"
#include "main/tests/ProgramProcess.h"
#include "main_menu/HeadlessMission.h"
#include "std_app/tests/AppFixture.h"
#include "tests/support/TempDrive.h"

namespace {

// ---- The saved game's bytes ---------------------------------------------------

std::uint32_t u32At(const std::string& bytes, std::size_t at) {
    // Reads little-endian from the highest byte down: 10 02 00 00 gives 0x210, or 528. The cast to
    // an unsigned byte stops a char above 0x7F from spreading its sign. Four bytes must exist at
    // the offset.
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// The type of the value decides how many bytes are overwritten, so callers must pass exactly the
// field's type. Copying with memcpy allows odd offsets such as kLastPeriodicUpdate.
template <class T>
void put(std::string& bytes, std::size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

template <class T>
T get(const std::string& bytes, std::size_t at) {
    T value{};
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

std::string u32Bytes(std::uint32_t v) {
    std::string out(4, '\0');
    put(out, 0, v);
    return out;
}

/// A saved game taken apart: the header and container before the body, and the inflated body.
struct SavedGame {
    // Everything up to the two length words, kept byte for byte so that file() can put it back
    // unchanged.
    std::string prefix;
    std::string body;

    explicit SavedGame(const std::string& file) {
        // The explicit length 8 keeps the NUL as part of the searched tag; a plain literal would
        // end before it.
        const std::size_t world = file.find(std::string("<world>\0", 8));
        // Skips the NUL-terminated text that follows the tag and lands on the first of the two
        // length words.
        std::size_t at = file.find('\0', world + 8) + 1;
        prefix = file.substr(0, at);
        const std::uint32_t length = u32At(file, at);
        body.assign(length, '\0');
        uLongf size = length;
        // Steps over both four-byte lengths to the zlib stream, which runs to the end of the file.
        const std::string packed = file.substr(at + 8);
        // A stream that does not inflate leaves the body empty, which the test checks before it
        // uses any offset.
        if (uncompress(reinterpret_cast<Bytef*>(body.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                       static_cast<uLong>(packed.size())) != Z_OK)
            body.clear();
    }

    // The inverse of the constructor. Both lengths are taken from the body as it is now, so an
    // edit that grows or shrinks it still gives a valid container and the loader meets the damage
    // in the body itself.
    std::string file() const {
        uLongf size = compressBound(static_cast<uLong>(body.size()));
        std::string packed(size, '\0');
        compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(body.data()),
                  static_cast<uLong>(body.size()), Z_DEFAULT_COMPRESSION);
        // compressBound gave the worst case; compress2 has set size to the bytes really used, and
        // the rest must not follow the stream.
        packed.resize(size);
        const std::string length = u32Bytes(static_cast<std::uint32_t>(body.size()));
        return prefix + length + length + packed;
    }

    /// Where the state chunk's fields start, after "<sgd>" and its version.
    std::size_t state() const {
        const std::size_t tag = body.find(std::string("<sgd>\0", 6));
        return body.find('\0', tag + 6) + 1;
    }
    /// Where the orders-in-flight record's length stands: the record ends
    /// at the minimap's jam byte, the block's last, just before the host's
    /// timing block starts, and its parts add up to it.
    std::size_t orders() const {
        // Nothing marks the record's start, so it is sought backwards from its known end. A length
        // is accepted when the word before the record holds it and walking the parts also ends
        // there; the word alone could match by chance. With the end at 1000 and a length of 21,
        // the word stands at 975 and the record starts at 979.
        const std::size_t server = body.find(std::string("<SSG>\0", 6), body.find(std::string("<sgc>\0", 6)));
        if (server == std::string::npos || server == 0) return std::string::npos;
        const std::size_t end = server - 1;
        // A client always writes its last send's tick: no record is empty.
        for (std::size_t length = 4; length + 4 <= end; ++length) {
            const std::size_t at = end - length - 4;
            if (u32At(body, at) == length && recordLength(at + 4, end) == length) return at;
        }
        return std::string::npos;
    }

private:
    /// The length of an orders record starting there, walked part by part; 0 when it does not end at `end`.
    std::size_t recordLength(std::size_t start, std::size_t end) const {
        // Follows the same layout that emptyBlockOrders writes; a change to the saved record has
        // to be made in both.
        std::size_t at = start;
        const auto u32 = [&]() -> std::uint64_t {
            // Past the end it answers UINT32_MAX without moving. The loops below stop on that
            // value, and a block adds it to the position, which then lies beyond the end and makes
            // the walk fail.
            if (at + 4 > end) return UINT32_MAX;
            const std::uint32_t v = u32At(body, at);
            at += 4;
            return v;
        };
        // The right side is evaluated first, so the position has already passed the length word
        // when the length itself is added.
        const auto block = [&] { at += u32(); };
        const auto frame = [&] {
            // A frame starts with a count, then 32 fixed bytes and 27 bytes per counted entry,
            // then the number of blocks and the blocks. With no entries and no blocks it takes 4 +
            // 32 + 4 = 40 bytes.
            at += 32 + 27 * u32();
            for (std::uint64_t blocks = u32(); blocks > 0 && blocks != UINT32_MAX && at < end; --blocks) block();
        };
        at += 4;  // the last send's tick
        at += 27 * u32();
        block();
        block();
        for (std::uint64_t frames = u32(); frames > 0 && frames != UINT32_MAX && at < end; --frames) frame();
        // The flag byte still has to be read, so a walk that has already used up the range cannot
        // be a record.
        if (at >= end) return 0;
        // A byte other than zero announces one more frame, the host's pending one.
        if (body[at++] != 0) frame();
        return at == end ? end - start : 0;
    }
};

// Offsets of the state chunk's fields.
constexpr std::size_t kTickCount = 4;
// Like the other offsets, counted in bytes from state(), not from the start of the body.
constexpr std::size_t kFrameCount = 8;
constexpr std::size_t kNextTickTime = 20;
constexpr std::size_t kClock = 24;
constexpr std::size_t kLastPeriodicUpdate = 47;
// Seconds per tick, used to keep the next tick time in step with the tick count: 12 ticks give
// 0.84.
constexpr float kTickLength = 0.07f;

/// A record of orders in flight of `frames` frames of 65,535 empty blocks each.
std::string emptyBlockOrders(std::int32_t sendTick, std::uint32_t frames) {
    // The record is well formed and differs from a real one only in its bulk. A frame takes 4 + 32
    // + 4 + 4 * 65,535 = 262,180 bytes, so 64 frames and the 21 bytes around them make 16,779,541,
    // just over 16 MiB.
    std::string record;
    const auto u32 = [&record](std::uint32_t v) { record += u32Bytes(v); };
    u32(static_cast<std::uint32_t>(sendTick));
    u32(0);  // commands
    u32(0);  // selection block
    u32(0);  // speech partner block
    u32(frames);
    for (std::uint32_t i = 0; i < frames; ++i) {
        u32(0);
        record += std::string(32, '\0');
        u32(0xFFFF);
        record += std::string(4u * 0xFFFF, '\0');
    }
    record += '\0';  // no host's pending frame
    return record;
}

// ---- The runs -------------------------------------------------------------------

class DamagedSavesTest : public apptest::AppFixture {
protected:
    /// Runs the program in-process on the starter skirmish or a save, the hook before every frame.
    void runInProcess(std::vector<const char*> options, HeadlessFrameHook hook) {
        // The hook is removed again after the run, because it refers to the caller's locals and
        // must not be called by a later run.
        setFrontEndFrameHookForTests(std::move(hook));
        std::vector<const char*> line{"qel", "-path", QEL_STARTER_DATA, "-nosound"};
        line.insert(line.end(), options.begin(), options.end());
        programMain(makeArgumentList(static_cast<int>(line.size()), line.data()));
        setFrontEndFrameHookForTests({});
    }

    static bool save(Client& client, const char* path) {
        SaveHeader header;
        return theWorld->save(String(path), nullptr, &header, &client);
    }

    struct Run {
        // Stays -1 when the process did not start; exitedWith then answers false for both 0 and 1,
        // so such a case fails whichever way it was expected to go.
        int status = -1;
        std::string printed;
    };

    /// "qel -save <name> -ticks 300" in a process of its own, on a drive of its own holding only the file.
    static Run play(const std::string& bytes) {
        const testsupport::TempDrive own;
        own.write("game.sav", bytes);
        programprocess::Process program(
            own.path(), "qel",
            {QEL_PROGRAM, "-path", QEL_STARTER_DATA, "-nosound", "-save", "game.sav", "-ticks", "300"});
        Run run;
        if (!program.started()) return run;
        // The output is read after the process has ended, so the last lines are included.
        run.status = program.end(120);
        run.printed = program.printed();
        return run;
    }
};

// A process ended by a signal counts as neither outcome, so a crash cannot pass for a refusal with
// exit code 1.
bool exitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

std::vector<std::string> linesWith(const std::string& text, const std::string& part) {
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a newline counts as well: in "a\nb" the part "b" is found once.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.find(part) != std::string::npos) found.push_back(line);
        start = end + 1;
    }
    return found;
}

// Matches the wording of the undefined behaviour and address sanitizers; in a build without them
// it finds nothing and the other checks stand alone.
bool sanitizerSpoke(const std::string& printed) {
    return printed.find("runtime error") != std::string::npos || printed.find("Sanitizer") != std::string::npos;
}

TEST_F(DamagedSavesTest, aDamagedSavedGameIsRefusedWholeAndOneAtTheEdgePlays) {
    bool savedBase = false;
    runInProcess({"-mission", "missions/skirmish.mis", "-ticks", "16"}, [&](Client& client) {
        // The hook runs before every frame and several frames can fall in one tick, so the flag
        // keeps the save to one.
        if (theWorld->tickCount == 12 && !savedBase) savedBase = save(client, "/c:/base.sav");
    });
    bool savedAtLastDate = false;
    runInProcess({"-mission", "missions/demo.mis", "-ticks", "24"}, [&](Client& client) {
        const std::int32_t tick = theWorld->tickCount;
        // The clock runs into the last date the calendar shows and stops there.
        if (tick == 14) theWorld->gameClock = GameTime::kLatestClockMs - 50;
        // Six ticks after the clock was first moved close to its limit, which gives it time to
        // arrive there.
        if (tick == 20 && !savedAtLastDate) savedAtLastDate = save(client, "/c:/lastdate.sav");
    });
    std::string logged;
    for (const std::string& line : logLines()) logged += line + "\n";
    ASSERT_TRUE(savedBase) << logged;
    ASSERT_TRUE(savedAtLastDate) << logged;
    // Loaded, run on at the last date and saved again.
    bool savedAgain = false;
    runInProcess({"-save", "lastdate.sav", "-ticks", "40"}, [&](Client& client) {
        if (theWorld->tickCount == 30 && !savedAgain) savedAgain = save(client, "/c:/again.sav");
    });
    ASSERT_TRUE(savedAgain) << "the game at the last date played on";

    const SavedGame base(drive.read("base.sav"));
    ASSERT_FALSE(base.body.empty());
    // The offsets come from the undamaged game and hold for every case, because each one edits a
    // fresh copy.
    const std::size_t state = base.state();
    const std::size_t orders = base.orders();
    ASSERT_NE(orders, std::string::npos);
    // The smallest record has 21 bytes: the tick, the command count, two empty blocks' lengths and
    // the frame count at four bytes each, then the flag byte.
    ASSERT_GE(u32At(base.body, orders), 21u) << "the client's orders are saved";
    const std::int32_t tick = get<std::int32_t>(base.body, state + kTickCount);
    const std::int64_t clock = get<std::int64_t>(base.body, state + kClock);
    // The save was made at tick 12, so reading 12 here also proves that state() and kTickCount
    // point at the right field.
    ASSERT_EQ(tick, 12);
    const auto ticksAt = [](std::int32_t count) { return static_cast<float>(count) * kTickLength; };

    using Edit = std::function<void(SavedGame&)>;
    // The value keeps the type it is passed with, and put() writes that many bytes. This is why
    // the table spells out std::int64_t{-1}: a plain -1 would change only half of the clock.
    const auto field = [state](std::size_t offset, auto value) -> Edit {
        return [state, offset, value](SavedGame& game) { put(game.body, state + offset, value); };
    };
    // Moves the next tick time along with the count, so a refusal is due to the count and not to
    // the two disagreeing.
    const auto counts = [state, ticksAt](std::int32_t count) -> Edit {
        return [state, count, ticksAt](SavedGame& game) {
            put(game.body, state + kTickCount, count);
            put(game.body, state + kNextTickTime, ticksAt(count));
        };
    };
    // Replaces the whole record and rewrites its length word to match, so the loader reads to the
    // end of the changed record and judges its contents.
    const auto ordersRecord = [orders](const std::function<std::string(const std::string&)>& change) -> Edit {
        return [orders, change](SavedGame& game) {
            const std::uint32_t length = u32At(game.body, orders);
            const std::string record = change(game.body.substr(orders + 4, length));
            game.body.replace(orders, 4 + length, u32Bytes(static_cast<std::uint32_t>(record.size())) + record);
        };
    };
    // The last send's tick is the record's first four bytes.
    const auto sendTick = [ordersRecord](std::int32_t value) {
        return ordersRecord([value](std::string record) {
            put(record, 0, value);
            return record;
        });
    };
    // Cases come in pairs around a limit where possible. At tick 12 the next tick time is 0.84:
    // half a tick more, 0.875, plays, while two ticks more, 0.98, is refused. The 3,600,000 in the
    // periodic update case is one hour in milliseconds.
    const struct {
        const char* name;
        Edit edit;
        bool plays;
    } cases[] = {
        {"as saved", {}, true},
        {"the clock at the last date", field(kClock, GameTime::kLatestClockMs), true},
        {"the clock a millisecond past it", field(kClock, GameTime::kLatestClockMs + 1), false},
        {"the clock at -1", field(kClock, std::int64_t{-1}), false},
        {"the clock at its least", field(kClock, INT64_MIN), false},
        {"the clock at a third of its most", field(kClock, INT64_MAX / 3), false},
        {"the clock at its most", field(kClock, INT64_MAX), false},
        {"the tick count at its most", field(kTickCount, std::int32_t{INT_MAX}), false},
        {"the tick count past the last tick, its time with it", counts(World::kLastTickCount + 1), false},
        {"the tick count at the last tick, where no tick runs", counts(World::kLastTickCount), false},
        {"the frame count at its most", field(kFrameCount, std::int32_t{INT_MAX}), false},
        {"the frame count past the last tick", field(kFrameCount, World::kLastTickCount + 1), false},
        {"the next tick time half a tick ahead", field(kNextTickTime, ticksAt(tick) + kTickLength / 2), true},
        {"the next tick time two ticks ahead", field(kNextTickTime, ticksAt(tick + 2)), false},
        {"the next tick time at the float's least", field(kNextTickTime, -FLT_MAX), false},
        {"the last periodic update a period before the clock", field(kLastPeriodicUpdate, clock - 3600000), true},
        {"the last periodic update at its least", field(kLastPeriodicUpdate, INT64_MIN), false},
        {"the last periodic update at its most", field(kLastPeriodicUpdate, INT64_MAX), false},
        {"the last send at the tick", sendTick(tick), true},
        {"the last send a tick ahead", sendTick(tick + 1), false},
        {"the last send at its most", sendTick(INT_MAX), false},
        {"the orders with a byte the client did not read",
         ordersRecord([](const std::string& record) { return record + '\0'; }), false},
        {"the orders one byte short", ordersRecord([](const std::string& record) { return record.substr(0, 9); }),
         false},
        {"16 MiB of orders of empty blocks",
         ordersRecord([tick](const std::string&) { return emptyBlockOrders(tick, 64); }), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SavedGame game = base;
        // The case "as saved" has no edit. It shows that unpacking and packing alone leave a game
        // that plays, so the refusals come from the edits.
        if (c.edit) c.edit(game);
        const Run run = play(game.file());
        EXPECT_FALSE(sanitizerSpoke(run.printed)) << run.printed;
        const std::vector<std::string> refusals = linesWith(run.printed, "not loaded");
        const std::vector<std::string> played = linesWith(run.printed, ": tick ");
        if (c.plays) {
            EXPECT_TRUE(exitedWith(run.status, 0)) << run.printed;
            EXPECT_TRUE(refusals.empty()) << run.printed;
            // Exactly one such line is printed by a game that ran to its end.
            EXPECT_EQ(played.size(), 1u) << run.printed;
        } else {
            EXPECT_TRUE(exitedWith(run.status, 1)) << run.printed;
            EXPECT_EQ(refusals.size(), 1u) << run.printed;
            // The exit code alone would not show a game that played some ticks and failed
            // afterwards.
            EXPECT_TRUE(played.empty()) << "a damaged game played: " << run.printed;
            EXPECT_EQ(run.printed.find("observer mode"), std::string::npos) << run.printed;
        }
    }

    SCOPED_TRACE("saved again after a tick at the last date");
    // Taken as the program wrote it, without passing through SavedGame.
    const Run again = play(drive.read("again.sav"));
    EXPECT_FALSE(sanitizerSpoke(again.printed)) << again.printed;
    EXPECT_TRUE(exitedWith(again.status, 0)) << again.printed;
    const std::vector<std::string> played = linesWith(again.printed, ": tick ");
    // Stops here on a wrong count, since the check below reads the first line.
    ASSERT_EQ(played.size(), 1u) << again.printed;
    const std::string lastDate = "game clock " + std::to_string(GameTime::kLatestClockMs) + " ms";
    EXPECT_NE(played[0].find(lastDate), std::string::npos) << "the clock stays at the last date: " << played[0];
}

}  // namespace
