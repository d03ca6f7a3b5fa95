// The starter data's ready-made characters as the squad selection offers
// them: each loads as an actor, travels as a kind-1 blob naming its ".chr"
// and opens again on the receiving side; the selection stand-in chooses the
// first ones offered, up to the squad size.

#include <gtest/gtest.h>

#include "engine/filemanager/FileManager.h"
#include "engine/dictionary/Dictionary.h"
#include "game/core/GameData.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/CharacterFiles.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/net/Client.h"
#include "game/net/SessionScreens.h"
#include "game/net/WireBytes.h"
#include "game/net/tests/NetTestSupport.h"
#include "tests/support/WarningCapture.h"

namespace {

class ClientSquadTest : public ::testing::Test {
protected:
    ClientSquadTest() {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        registerEntityClasses();
        StandInScreen::resetForTests();
    }
    ~ClientSquadTest() override {
        StandInScreen::resetForTests();
        fileManager().resetForTests();
    }

    worldtest::ScopedWorld world;
    Client client;
};

TEST_F(ClientSquadTest, aReadyMadeCharacterTravelsAsItsChrPathAndOpensAgain) {
    const EntityHandle hale = loadCharacterFile(String("entities/mplayer/mp_hm04.chr"), 0);
    const Entity* actor = hale.peek();
    ASSERT_NE(actor, nullptr);
    EXPECT_TRUE(isMultiplayerCharacter(hale));
    std::vector<std::uint8_t> blob;
    Client::writeCharacterBlob(hale, blob);
    ASSERT_GE(blob.size(), 5u);
    EXPECT_EQ(blob[0], 1);
    EXPECT_EQ(std::string(blob.begin() + 5, blob.end()), "entities/mplayer/mp_hm04.chr");
    EXPECT_EQ(wire::getU32(blob.data() + 1), blob.size() - 5);
    EXPECT_TRUE(Client::openCharacterBlob(blob.data(), blob.size()));
}

// With the rule tables a network game loads: a ready-made character whose
// sprite or brain the starter data cannot serve warns on every frame.
class ReadyMadeCharacterTest : public ClientSquadTest {
protected:
    ReadyMadeCharacterTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        gameData().load();
    }
    ~ReadyMadeCharacterTest() override {
        gameData().resetForTests();
        Dictionary::setFileOpener(std::move(previousOpener_));
    }

    Dictionary::FileOpener previousOpener_;
};

TEST_F(ReadyMadeCharacterTest, eachLoadsStandsAndBreathesWithoutAWarning) {
    ASSERT_TRUE(gameData().isLoaded());
    for (const char* path :
         {"entities/mplayer/mp_hm04.chr", "entities/mplayer/mp_hf02.chr", "entities/mplayer/mp_br01.chr"}) {
        SCOPED_TRACE(path);
        testsupport::WarningCapture warnings;
        auto* actor = dynamic_cast<Actor*>(liveEntity(loadCharacterFile(String(path), 0)));
        ASSERT_NE(actor, nullptr);
        EXPECT_FALSE(actor->spritePath.empty());
        for (const char* action : {"", "Breathe"}) {
            actor->setAction(String(action));
            EXPECT_FALSE(actor->sequenceName.empty()) << "action '" << action << "'";
        }
        auto* brain = dynamic_cast<BaseAI*>(liveEntity(actor->attached));
        ASSERT_NE(brain, nullptr);
        EXPECT_TRUE(brain->buildDemeanourTable());
        EXPECT_EQ(warnings.count(), 0u) << (warnings.count() != 0 ? warnings.lines().front() : std::string());
        actor->remove();
    }
}

TEST_F(ClientSquadTest, theSelectionStandInChoosesTheFirstOffersUpToTheSquadSize) {
    client.localGame = false;
    client.settings.maxSquadMembers = 2;
    client.settings.customChars = false;
    StandInScreen::script("WMultiRecruit", StandInScreen::kOk,
                          [this] { EXPECT_EQ(client.availableCharacters.size(), 3u) << "the starter's three"; });
    ASSERT_TRUE(client.prepareSquad());
    ASSERT_EQ(client.outgoingSetup.size(), 2u);
    for (const std::vector<std::uint8_t>& blob : client.outgoingSetup) EXPECT_EQ(blob[0], 1);
    EXPECT_TRUE(client.availableCharacters.empty()) << "the offered characters are gone again";
}

}  // namespace
