// The replay record: its file read back as written, damaged and foreign
// files refused whole, the last game saved beside the recorded input.

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "common/CommandLine.h"
#include "engine/file/CompressFile.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/WWindow.h"
#include "engine/gui/WWindowManager.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/window/KeyEvent.h"
#include "game/net/Client.h"
#include "game/net/GameMessages.h"
#include "game/net/Recording.h"
#include "game/net/tests/PackedFiles.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"

using testsupport::ByteBuilder;

namespace {

using packedfiletest::bytesOf;
using packedfiletest::readInto;

std::string written(const Recording& recording) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    recording.write(out);
    EXPECT_FALSE(out.failed());
    return bytesOf(*file);
}

/// A header of the tag and version, then the body compressed as the writer does.
std::string recordingFile(const std::string& body, const char* tag = "<recording>", const char* version = "2") {
    return packedfiletest::fileWithBody(body, tag, version);
}

NetCommand command(std::uint8_t opcode, std::uint32_t actor) {
    NetCommand c;
    c.opcode = opcode;
    c.actor = actor;
    return c;
}

/// Three setup blocks and frames with commands, data blocks and a checksum request.
Recording sampleRecording() {
    Recording r;
    const gamemessages::Bytes seed = gamemessages::typeAndValue(gamemessages::StartSeed, 77);
    r.recordGameInfo(seed.data(), 3);
    r.recordStartSeed(seed.data(), static_cast<std::uint32_t>(seed.size()));
    r.recordSetupStrings(seed.data(), 5);
    for (std::int32_t tick = 1; tick <= 3; ++tick) {
        CommandFrame frame(tick, 1000 + tick);
        for (std::int32_t i = 0; i < tick; ++i) frame.addCommand(command(static_cast<std::uint8_t>(3 + i), 5));
        if (tick == 2) {
            const std::uint8_t bytes[] = {1, 2, 3};
            frame.addBlock(bytes, 3);
            frame.addBlock(bytes, 0);
        }
        if (tick == 3) frame.setChecksumRequest(0x1234, 1);
        frame.stampMessage(tick, tick + 1, 1000 + tick);
        r.frames.push_back(frame);
    }
    return r;
}

TEST(RecordingTest, aRecordingReadsBackFromItsOwnFileBlockForBlockAndFrameForFrame) {
    const Recording original = sampleRecording();
    Recording back;
    back.frames.emplace_back(9, 9);
    ASSERT_TRUE(readInto(back, written(original)));
    EXPECT_EQ(back.gameInfo, original.gameInfo);
    EXPECT_EQ(back.startSeed, original.startSeed);
    EXPECT_EQ(back.setupStrings, original.setupStrings);
    ASSERT_EQ(back.frames.size(), 3u) << "the frame held before the read is gone";
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.frames[i].tick(), original.frames[i].tick());
        EXPECT_EQ(back.frames[i].seed(), original.frames[i].seed());
        EXPECT_EQ(back.frames[i].count(), original.frames[i].count());
        EXPECT_EQ(back.frames[i].blocks(), original.frames[i].blocks());
    }
    EXPECT_EQ(back.frames[2].checksumValue(), 0x1234);
    EXPECT_TRUE(back == original);
    back.frames[1].addCommand(command(9, 5));
    EXPECT_FALSE(back == original) << "one more command makes another recording";
    const std::string head = written(original).substr(0, 14);
    EXPECT_EQ(head, std::string("<recording>\0"
                                "2\0",
                                14));
}

TEST(RecordingTest, anUnknownHeaderIsLoggedAndLoadsNothing) {
    const worldtest::ScopedWorld world;
    const std::string body = written(sampleRecording()).substr(14);
    for (const auto& [tag, version] : std::vector<std::pair<const char*, const char*>>{
             {"<recording>", "1"}, {"<recording>", "3"}, {"<recordinh>", "2"}}) {
        testsupport::WarningCapture warnings;
        Recording r = sampleRecording();
        ByteBuilder head;
        head.cstr(tag).cstr(version);
        EXPECT_FALSE(readInto(r, head.str() + body)) << tag << version;
        EXPECT_TRUE(r == Recording()) << tag << version;
        EXPECT_TRUE(warnings.contains("Unknown tile file type")) << tag << version;
    }
}

TEST(RecordingTest, aDamagedBodyLoadsNothing) {
    ByteBuilder blocks;
    blocks.u32(1).u8(201).u32(0).u32(0);
    ByteBuilder goodFrame;
    goodFrame.raw(blocks.str()).u32(1).u32(1).fill(32 + 27, 0).u32(0);
    Recording probe;
    ASSERT_TRUE(readInto(probe, recordingFile(goodFrame.str())));
    ASSERT_EQ(probe.frames.size(), 1u);

    ByteBuilder hugeBlock;
    hugeBlock.u32(Recording::kMaxBlockBytes + 1);
    ByteBuilder shortBlock;
    shortBlock.u32(100).fill(10, 1);
    ByteBuilder manyFrames;
    manyFrames.raw(blocks.str()).u32(Recording::kMaxFrames + 1);
    ByteBuilder missingFrames;
    missingFrames.raw(blocks.str()).u32(3).u32(0).fill(32, 0).u32(0);
    ByteBuilder badCommands;
    badCommands.raw(blocks.str()).u32(1).u32(CommandFrame::kMaxCommands + 1);
    const std::string cut = goodFrame.str().substr(0, goodFrame.str().size() - 2);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"setup block beyond the cap", recordingFile(hugeBlock.str())},
        {"setup block beyond the bytes", recordingFile(shortBlock.str())},
        {"frames beyond the cap", recordingFile(manyFrames.str())},
        {"frames beyond the bytes", recordingFile(missingFrames.str())},
        {"commands beyond the cap", recordingFile(badCommands.str())},
        {"cut frame", recordingFile(cut)},
        {"no body", std::string("<recording>\0"
                                "2\0",
                                14)},
        {"nothing", std::string()},
    };
    for (const auto& [name, bytes] : cases) {
        testsupport::WarningCapture quiet;
        Recording r = sampleRecording();
        EXPECT_FALSE(readInto(r, bytes)) << name;
        EXPECT_TRUE(r == Recording()) << name;
    }
}

// Empty frames compress to almost nothing: a file a few hundred kilobytes
// long can claim frames that would take gigabytes once read.
TEST(RecordingTest, framesBeyondTheMemoryCapAreRefusedWithAMessage) {
    const worldtest::ScopedWorld world;
    ByteBuilder blocks;
    blocks.u32(0).u32(0).u32(0);
    auto emptyFrames = [&](std::uint32_t count) {
        ByteBuilder body;
        body.raw(blocks.str()).u32(count);
        std::string frame;
        {
            ByteBuilder one;
            one.u32(0).fill(32, 0).u32(0);
            frame = one.str();
        }
        std::string bytes = body.str();
        bytes.reserve(bytes.size() + frame.size() * count);
        for (std::uint32_t i = 0; i < count; ++i) bytes += frame;
        return recordingFile(bytes);
    };
    {
        testsupport::WarningCapture warnings;
        Recording r;
        EXPECT_FALSE(readInto(r, emptyFrames(Recording::kMaxFrames)));
        EXPECT_TRUE(r == Recording());
        EXPECT_TRUE(warnings.contains("Replay refused: its frames take more than 64 MB"));
    }
    {
        testsupport::WarningCapture warnings;
        Recording r;
        EXPECT_FALSE(readInto(r, emptyFrames(Recording::kMaxFrames + 1)));
        EXPECT_TRUE(warnings.contains("Replay refused: 524289 frames, more than 524288"));
    }
    Recording fits;
    EXPECT_TRUE(readInto(fits, emptyFrames(20000)));
    EXPECT_EQ(fits.frames.size(), 20000u);

    // What a game records stops where the reader stops: a full recording reads back whole.
    Recording full;
    while (full.add(CommandFrame())) {
    }
    const std::size_t recorded = full.frames.size();
    EXPECT_GT(recorded, 20000u);
    EXPECT_LE(recorded, Recording::kMaxFrames);
    Recording readBack;
    testsupport::WarningCapture warnings;
    EXPECT_TRUE(readInto(readBack, emptyFrames(static_cast<std::uint32_t>(recorded))));
    EXPECT_EQ(readBack.frames.size(), recorded);
    EXPECT_FALSE(warnings.contains("Replay refused"));
    full.clearFrames();
    EXPECT_TRUE(full.add(CommandFrame())) << "a new game records again";
}

class LastReplayTest : public testing::Test {
protected:
    LastReplayTest() {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(drive.path().string().c_str()));
        resetStartStateForTests();
    }
    ~LastReplayTest() override {
        resetStartStateForTests();
        fileManager().resetForTests();
    }

    testsupport::TempDrive drive;
    worldtest::ScopedWorld world;
};

TEST_F(LastReplayTest, savesLastRepAndReadsItBack) {
    Client client;
    client.recording = sampleRecording();
    ASSERT_TRUE(client.saveLastReplay());
    EXPECT_FALSE(drive.exists("replays/last.inp"));
    Recording back;
    ASSERT_TRUE(back.load(String("replays/last.rep")));
    EXPECT_TRUE(back == client.recording);
    EXPECT_FALSE(back.load(String("replays/none.rep")));
}

TEST_F(LastReplayTest, withInputRecordingOnOnlyLastInpIsWrittenAndLastRepStaysAsItWas) {
    drive.write("replays/last.rep", "older replay");
    startState().recordInput = true;
    Client client;
    client.recording = sampleRecording();
    client.recordedInput.entries.push_back({4, {}, {}});
    ASSERT_TRUE(client.saveLastReplay());
    EXPECT_EQ(drive.read("replays/last.rep"), "older replay");
    RecordedInput back;
    ASSERT_TRUE(back.load(String("last.inp")));
    EXPECT_EQ(back.entries, client.recordedInput.entries);
}

TEST_F(LastReplayTest, aStartSeedOfANewGameDropsTheFramesOfTheLastOne) {
    Client client;
    client.recording = sampleRecording();
    const gamemessages::Bytes seed = gamemessages::typeAndValue(gamemessages::StartSeed, 5);
    client.receiveStartSeed(seed.data(), static_cast<std::uint32_t>(seed.size()));
    EXPECT_TRUE(client.recording.frames.empty());
    EXPECT_EQ(client.recording.startSeed, seed);
}

/// A one-line note: typed characters add to its text, Enter closes it.
class WNote : public WWindow {
public:
    WNote(WWindow* parent, std::string& closedText) : WWindow(parent, Rect(20, 20, 120, 60)), closedText_(closedText) {}
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t) override {
        if (key == 10) {
            closedText_ = text;
            closed = true;
            windowManager()->deleteLater(this);
        } else if (character != 0) {
            text += static_cast<char>(character);
        }
        return true;
    }
    std::string text;
    bool closed = false;

private:
    std::string& closedText_;
};

/// The desk: D opens a note and gives it the keys.
class WDesk : public WWindow {
public:
    explicit WDesk(WWindow* parent) : WWindow(parent, Rect(0, 0, 200, 200)) {}
    bool onKeyPress(std::uint8_t key, std::uint8_t, std::uint16_t) override {
        if (key != 'D') return false;
        ++opened;
        auto* note = new WNote(windowManager(), noteText);
        windowManager()->setFocusChild(note);
        return true;
    }
    int opened = 0;
    std::string noteText;
};

void press(WWindowManager& manager, std::uint8_t key, std::uint8_t character) {
    KeyPressEvent event(0, character, key, 0);
    manager.evtKeyPress(&event);
}

TEST_F(LastReplayTest, anInterfaceSessionRecordedWithRecordInputPlaysBackWithPlayInput) {
    // The kinds of the manager's windows, in order.
    using Windows = std::vector<std::string>;
    const auto windowsOf = [](const WWindowManager& manager) {
        Windows kinds;
        for (const WWindow* w = manager.firstChild(); w != nullptr; w = w->next()) kinds.push_back(typeid(*w).name());
        return kinds;
    };
    // One step per world tick: input first, then the client's frame; the
    // windows open after each step are noted.
    const auto session = [&windowsOf](WWindowManager& manager, Client& client, bool typing) {
        const std::vector<std::vector<std::pair<std::uint8_t, std::uint8_t>>> steps = {
            {}, {{'D', 0}}, {{'H', 'h'}, {'I', 'i'}}, {}, {{10, 0}}, {}};
        std::vector<Windows> seen;
        for (std::size_t t = 0; t < steps.size(); ++t) {
            theWorld->tickCount = static_cast<std::int32_t>(t);
            if (typing) {
                for (const auto& [key, character] : steps[t]) press(manager, key, character);
            }
            client.tick();
            manager.flushDeletes();
            seen.push_back(windowsOf(manager));
        }
        return seen;
    };
    std::vector<Windows> recorded;
    {
        WWindowManager manager(nullptr, nullptr);
        manager.setSize(Point(200, 200));
        auto* desk = new WDesk(&manager);
        startState().recordInput = true;
        Client client;
        client.windowManager = &manager;
        recorded = session(manager, client, true);
        EXPECT_EQ(desk->noteText, "hi");
        ASSERT_EQ(recorded[2].size(), 2u) << "the note was open while it was typed in";
        ASSERT_TRUE(client.saveLastReplay());
        EXPECT_FALSE(drive.exists("replays/last.rep"));
    }
    startState().recordInput = false;
    startState().playInputPath = "last.inp";
    WWindowManager manager(nullptr, nullptr);
    manager.setSize(Point(200, 200));
    auto* desk = new WDesk(&manager);
    Client client;
    client.windowManager = &manager;
    ASSERT_FALSE(client.recordedInput.empty()) << "the constructor loaded the named file";
    EXPECT_EQ(session(manager, client, false), recorded) << "the same windows open and close on the same steps";
    EXPECT_EQ(desk->opened, 1);
    EXPECT_EQ(desk->noteText, "hi") << "the note was opened, typed in and closed again";
    EXPECT_TRUE(client.recordedInput.empty());
    EXPECT_TRUE(client.singleStep) << "played input runs one tick per frame";
}

}  // namespace
