// The starter data's ready-made characters as the squad selection offers
// them: each loads as an actor, travels as a kind-1 blob naming its ".chr"
// and opens again on the receiving side; the selection stand-in chooses the
// first ones offered, up to the squad size.

#include <gtest/gtest.h>

#include "engine/filemanager/FileManager.h"
#include "game/entity/CharacterFiles.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityRegistry.h"
#include "game/net/Client.h"
#include "game/net/SessionScreens.h"
#include "game/net/WireBytes.h"
#include "game/net/tests/NetTestSupport.h"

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
