// The starter data's ready-made characters as the squad selection offers
// them: each loads as an actor, travels as a kind-1 blob naming its ".chr"
// and opens again on the receiving side; the selection stand-in chooses the
// first ones offered, up to the squad size.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "common/Options.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "game/core/GameData.h"
#include "game/entity/CharacterFiles.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/BaseAI.h"
#include "game/net/Client.h"
#include "game/net/SessionScreens.h"
#include "game/net/SquadCost.h"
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
    // The size is asserted first because the reads below step five bytes into the blob: one kind
    // byte, then a four-byte length, then the path.
    ASSERT_GE(blob.size(), 5u);
    EXPECT_EQ(blob[0], 1);
    EXPECT_EQ(std::string(blob.begin() + 5, blob.end()), "entities/mplayer/mp_hm04.chr");
    // The length counts the path alone. This path has 28 characters, so the field holds 28 and the
    // blob is 33 bytes long.
    EXPECT_EQ(wire::getU32(blob.data() + 1), blob.size() - 5);
    EXPECT_TRUE(Client::openCharacterBlob(blob.data(), blob.size()));
}

TEST_F(ClientSquadTest, aCharacterRemovedBeforeTheSetUpIsSentTravelsNoBlob) {
    const EntityHandle hale = loadCharacterFile(String("entities/mplayer/mp_hm04.chr"), 0);
    ASSERT_NE(liveEntity(hale), nullptr);
    // The same handle is accepted while its entity lives, so the unchanged count after the removal
    // comes from the removal and not from the character.
    client.addCharacterBlob(hale);
    ASSERT_EQ(client.outgoingSetup.size(), 1u);
    // Removed, not yet flushed from the table: no longer a character of the squad.
    liveEntity(hale)->remove();
    client.addCharacterBlob(hale);
    EXPECT_EQ(client.outgoingSetup.size(), 1u);
}

// With the rule tables a network game loads: a ready-made character whose
// sprite or brain the starter data cannot serve warns on every frame.
class ReadyMadeCharacterTest : public ClientSquadTest {
protected:
    // Installing the opener hands back the one before it, which is kept for the destructor. The
    // base constructor has already set the search path, so dictionary files opened during the load
    // come from the starter data.
    ReadyMadeCharacterTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        gameData().load();
    }
    // Runs ahead of the base destructor, so the tables are dropped and the former opener is back
    // before the file manager is reset.
    ~ReadyMadeCharacterTest() override {
        gameData().resetForTests();
        Dictionary::setFileOpener(std::move(previousOpener_));
    }

    Dictionary::FileOpener previousOpener_;
};

/// The ".chr" the starter data holds beside a built-in template path.
String characterFileOf(const String& templatePath) {
    // Folder and name are kept and the extension is swapped for "chr". The old extension is split
    // off and then dropped.
    String folder;
    String name;
    String extension;
    FileManager::splitPath(templatePath, &folder, &name, &extension);
    return FileManager::makePath(folder, name, String("chr"));
}

TEST_F(ReadyMadeCharacterTest, everyBuiltInNameLoadsStandsAndBreathesWithoutAWarning) {
    ASSERT_TRUE(gameData().isLoaded());
    const std::vector<String> templates = multiplayerCharacterTemplates();
    ASSERT_EQ(templates.size(), 39u);
    for (const String& templatePath : templates) {
        const String path = characterFileOf(templatePath);
        SCOPED_TRACE(path.c_str());
        // A fresh capture for each character, so a warning is counted against the path named in
        // the trace.
        testsupport::WarningCapture warnings;
        const EntityHandle handle = loadCharacterFile(path, 0);
        // The cast gives null both for a handle with no live entity and for an entity that is no
        // actor, so one assertion covers both.
        auto* actor = dynamic_cast<Actor*>(liveEntity(handle));
        ASSERT_NE(actor, nullptr);
        EXPECT_TRUE(isMultiplayerCharacter(handle));
        EXPECT_FALSE(actor->spritePath.empty());
        // The empty action name has to find a sequence just as "Breathe" does.
        for (const char* action : {"", "Breathe"}) {
            actor->setAction(String(action));
            EXPECT_FALSE(actor->sequenceName.empty()) << "action '" << action << "'";
        }
        // The brain is an entity of its own, reached through the actor's attached handle.
        auto* brain = dynamic_cast<BaseAI*>(liveEntity(actor->attached));
        ASSERT_NE(brain, nullptr);
        EXPECT_TRUE(brain->buildDemeanourTable());
        EXPECT_TRUE(fileManager().exists(String("gui/char/") + actor->getDisplayName() + ".zar"))
            << "the squad screen shows its portrait";
        // Checked after the load, both actions and the demeanour table, so a warning from one of
        // these steps counts.
        EXPECT_EQ(warnings.count(), 0u) << (warnings.count() != 0 ? warnings.lines().front() : std::string());
        actor->remove();
    }
}

TEST_F(ReadyMadeCharacterTest, theirCostsMakeSquadsOfManyPricesWithinThePointsTable) {
    std::vector<std::int64_t> costs;
    for (const String& templatePath : multiplayerCharacterTemplates()) {
        Entity* character = liveEntity(loadCharacterFile(characterFileOf(templatePath), 0));
        ASSERT_NE(character, nullptr) << templatePath.c_str();
        // The cost is read before the character is removed, while the reference is still to a live
        // entity.
        costs.push_back(squadcost::memberCost(*character));
        character->remove();
    }
    // Sorted upwards, so the sums below can take the six cheapest from the front and the six
    // dearest from the back. Both loops need at least six costs; with 39 templates the dearest are
    // at indices 33 to 38.
    std::sort(costs.begin(), costs.end());
    const GameSettings defaults;
    std::int64_t cheapestSix = 0;
    for (std::size_t i = 0; i < 6; ++i) cheapestSix += costs[i];
    EXPECT_LE(cheapestSix, defaults.gamePoints) << "a full squad fits the default points";
    std::int64_t dearestSix = 0;
    for (std::size_t i = costs.size() - 6; i < costs.size(); ++i) dearestSix += costs[i];
    EXPECT_GT(dearestSix, 1000) << "the dearest squad needs a bigger game";
    EXPECT_LE(costs.back(), GameSettings::kGamePointsTable[6]) << "the dearest alone fits a game of the table";
    EXPECT_GE(costs.front(), 1);
    // The set folds equal prices together, so this counts distinct prices, not characters.
    EXPECT_GT(std::set<std::int64_t>(costs.begin(), costs.end()).size(), 10u) << "many prices";
}

TEST_F(ClientSquadTest, theSelectionStandInChoosesTheFirstOffersUpToTheSquadSize) {
    client.localGame = false;
    client.settings.maxSquadMembers = 2;
    client.settings.customChars = false;
    // The offers are counted from inside the scripted screen, because the list is empty again once
    // prepareSquad returns.
    StandInScreen::script("WMultiRecruit", StandInScreen::kOk,
                          [this] { EXPECT_EQ(client.availableCharacters.size(), 39u) << "every built-in name"; });
    ASSERT_TRUE(client.prepareSquad());
    ASSERT_EQ(client.outgoingSetup.size(), 2u);
    for (const std::vector<std::uint8_t>& blob : client.outgoingSetup) EXPECT_EQ(blob[0], 1);
    EXPECT_TRUE(client.availableCharacters.empty()) << "the offered characters are gone again";
}

TEST_F(ReadyMadeCharacterTest, theSelectionStandInPassesOverWhoWouldTakeTheSquadAboveThePoints) {
    client.localGame = false;
    client.settings.maxSquadMembers = 6;
    client.settings.customChars = false;
    // Well below the 1000 points that the six dearest characters exceed together, so the choice
    // has to heed the price as well as the six places.
    client.settings.gamePoints = 500;
    StandInScreen::script("WMultiRecruit", StandInScreen::kOk);
    ASSERT_TRUE(client.prepareSquad());
    ASSERT_FALSE(client.outgoingSetup.empty());
    std::int64_t spent = 0;
    // Adds up the squad independently of the client's own count: the path is read back out of each
    // blob, the character is loaded anew and its cost taken.
    for (const std::vector<std::uint8_t>& blob : client.outgoingSetup) {
        Ref<File> file = Client::openCharacterBlob(blob.data(), blob.size());
        ASSERT_TRUE(file);
        const std::string path(blob.begin() + 5, blob.end());
        Entity* member = liveEntity(loadCharacterFile(String(path.c_str()), 0));
        ASSERT_NE(member, nullptr) << path;
        spent += squadcost::memberCost(*member);
        member->remove();
    }
    EXPECT_LE(spent, 500) << "the server takes the squad";
    // The two bounds work together: the sum alone would also hold for a squad of one cheap
    // character.
    EXPECT_GE(client.outgoingSetup.size(), 3u) << "and it is more than the first character";
}

}  // namespace
