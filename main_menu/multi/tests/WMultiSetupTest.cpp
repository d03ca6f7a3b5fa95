// The multiplayer entry screen: the list of games the network offers and
// what selecting, joining, hosting, naming and addressing do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/WQELButton.h"
#include "common/WQELControls.h"
#include "engine/display/DrawContext.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/image/Image.h"
#include "engine/image/Image32.h"
#include "engine/style/Style.h"
#include "game/gui/setup/WHostBoxes.h"
#include "main_menu/multi/tests/MultiSetupFixture.h"

namespace multisetuptest {
namespace {

TEST_F(MultiSetupTest, withNoSessionTheListIsEmptyJoinStaysDisabledAndHostHostsTheDefaultName) {
    WMultiSetup* screen = open();
    EXPECT_TRUE(screen->sessionList->items().empty());
    EXPECT_FALSE(screen->joinButton->isEnabled());
    // Called directly, past the disabled button, so the handler itself has to do nothing when no
    // row is selected.
    screen->onJoin(nullptr);
    EXPECT_EQ(transport->joinedId, 0);

    // The answer function takes the place of a person at the dialog: it is given the window and
    // returns the window's result. It types nothing, so the game is hosted under the name the
    // dialog offered.
    answer = [](WWindow* window) {
        auto* box = dynamic_cast<WCreateServerBox*>(window);
        EXPECT_NE(box, nullptr);
        return box != nullptr ? WMultiSetup::kOk : WMultiSetup::kCancel;
    };
    screen->onHost(nullptr);
    // The player's name followed directly by the appended text.
    EXPECT_EQ(transport->hostedName, "Vel's game");
    EXPECT_EQ(transport->hostedLimit, 16);
    EXPECT_EQ(screen->result(), WMultiSetup::kOk);
    EXPECT_NE(client.server, nullptr);
    EXPECT_TRUE(errors.empty());
}

TEST_F(MultiSetupTest, aPlayerWhoNeverGaveANameHostsUnderTheDefaultOneNotAnEmptyOne) {
    // A freshly built Options supplies the default name. It has to be in place before open(),
    // because the name box is filled from the settings as the screen opens.
    Options::instance().playerName = Options().playerName;
    WMultiSetup* screen = open();
    EXPECT_EQ(std::string(screen->nameBox->getText().c_str()), "Player");
    answer = [](WWindow*) { return WMultiSetup::kOk; };
    screen->onHost(nullptr);
    EXPECT_EQ(transport->hostedName, "Player's game");
}

TEST_F(MultiSetupTest, aFailedHostIsShownAndTheListWorksAgain) {
    transport->offer(1, "elsewhere");
    transport->failHost = true;
    // Only the host dialog is accepted. Any other window that asks is cancelled, so the failure
    // checked below comes from hosting alone.
    answer = [](WWindow* window) {
        return dynamic_cast<WCreateServerBox*>(window) != nullptr ? WMultiSetup::kOk : WMultiSetup::kCancel;
    };
    WMultiSetup* screen = open();
    screen->onHost(nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "net_initConnection");
    // A result of 0 means the screen has not been closed: both kOk and kCancel would end it.
    EXPECT_EQ(screen->result(), 0);
    EXPECT_EQ(client.server, nullptr);
    // After the failure the client must have a network again, connected with the empty address
    // that stands for the local network. Without it the refresh below could not list the offered
    // game.
    ASSERT_NE(client.network(), nullptr);
    EXPECT_EQ(transport->addresses.back(), "");
    screen->refreshSessions();
    EXPECT_EQ(screen->sessionList->items().size(), 1u);
    // Still the one error from hosting: the refresh that follows adds none.
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(MultiSetupTest, aCancelledHostDialogChangesNothing) {
    WMultiSetup* screen = open();
    screen->onHost(nullptr);
    // The host dialog counts as cancelled here, so the handler has to stop before it reaches the
    // transport: no name is recorded and no server is made.
    EXPECT_TRUE(transport->hostedName.empty());
    EXPECT_EQ(screen->result(), 0);
    EXPECT_EQ(client.server, nullptr);
}

TEST_F(MultiSetupTest, rowsShowTheCountAndTheClampedGameType) {
    struct Case {
        std::int32_t players, limit;
        std::uint32_t gameType;
        const char* count;
        const char* typeName;
    };
    // A limit of 0 leaves the count alone, \"3\", where a limit of 8 gives \"3/8\". Game types
    // above 4 take the name of type 4, so 9 and 15 both read as \"Scavenger hunt\".
    const Case cases[] = {
        {3, 0, 0, "3", "Free for all"},     {3, 8, 0, "3/8", "Free for all"},    {3, 8, 4, "3/8", "Scavenger hunt"},
        {3, 8, 9, "3/8", "Scavenger hunt"}, {3, 8, 15, "3/8", "Scavenger hunt"},
    };
    for (const Case& c : cases) {
        // Emptied for each case so that row 0 is the game just offered. A new screen is opened
        // each time, as the list is read while it opens.
        transport->offered.clear();
        transport->offer(1, "game", c.players, c.limit, false, c.gameType);
        WMultiSetup* screen = open();
        ASSERT_NE(row(screen, 0), nullptr);
        EXPECT_EQ(std::string(row(screen, 0)->playerCountText().c_str()), c.count) << c.limit;
        EXPECT_EQ(std::string(row(screen, 0)->gameTypeName().c_str()), c.typeName) << c.gameType;
        delete screen;
    }
}

TEST_F(MultiSetupTest, aRunningRowIsRedWithItsMarkAndALockedRowShowsTheLock) {
    transport->offer(1, "free");
    transport->offer(2, "busy", 2, 8, true);
    transport->offer(3, "locked", 2, 8, false, 0, true);
    WMultiSetup* screen = open();
    // Pure green makes the expected pixels easy to work out: a quarter of a full channel is 255 /
    // 4 = 63.
    style->color_consoleGreen = ColorVector(0.0f, 1.0f, 0.0f);
    // Each row is drawn alone into an image of its own and of the same size, so the same point can
    // be compared between rows. The image is handed back to the caller, while the context that
    // points to it ends here.
    const auto drawn = [&](std::int32_t index) {
        auto target = std::make_unique<Image32>(Point(370, WGameItem::kHeight));
        DrawContext context(target.get(), Rect(0, 0, 370, WGameItem::kHeight));
        row(screen, index)->draw(context);
        return target;
    };
    const auto pixel = [](Image32& image, Point at) {
        ImageLock lock(image);
        return image.getPixel(at);
    };
    const auto free = drawn(0);
    const auto busy = drawn(1);
    const auto locked = drawn(2);
    // The rule under each row: a quarter of the row colour.
    EXPECT_EQ(pixel(*free, Point(200, WGameItem::kHeight - 1)), Color(0, 63, 0, 255));
    // Color takes blue first and red third, so the 63 in third place is a quarter of the red that
    // a running row is drawn in.
    EXPECT_EQ(pixel(*busy, Point(200, WGameItem::kHeight - 1)), Color(0, 0, 63, 255));
    // The running mark at (0, 1), tinted red; none on a free row.
    EXPECT_NE(pixel(*busy, Point(3, 11)), pixel(*free, Point(3, 11)));
    // The lock at (10, 1), only where a password is asked for.
    EXPECT_NE(pixel(*locked, Point(11, 10)), pixel(*free, Point(11, 10)));
    // One pixel left of the lock the two rows are alike. Neither game is running, so both rows
    // share one colour, and their differing names start only at x 30; the difference at x 11 is
    // therefore the lock's.
    EXPECT_EQ(pixel(*locked, Point(9, 10)), pixel(*free, Point(9, 10)));
}

TEST_F(MultiSetupTest, aRowDrawsThePeersNameAsItStandsTheTypeAndTheCount) {
    // A peer's name that would be markup anywhere that read markup.
    transport->offer(1, "<c:ff0000>~Evil<p->", 3, 8);
    // The limit of 0 makes this row's count a plain \"2\".
    transport->offer(2, "busy", 2, 0, true);
    WMultiSetup* screen = open();
    controltest::FakeFont font;
    // Declared after the font, so it is destroyed first and the style is done with the fake font
    // before that font goes away.
    const controltest::LentFont lent(style->font_normal, font);
    style->color_consoleGreen = ColorVector(0.0f, 1.0f, 0.0f);
    style->color_consoleSelect = ColorVector(1.0f, 1.0f, 0.0f);
    Image32 target(Point(370, WGameItem::kHeight));
    DrawContext context(&target, Rect(0, 0, 370, WGameItem::kHeight));
    // The record is emptied before each draw and returned as a copy, so a later draw does not
    // alter what an earlier call handed back.
    const auto drawnRow = [&](std::int32_t index) {
        font.drawn.clear();
        row(screen, index)->draw(context);
        return font.drawn;
    };
    struct Case {
        std::int32_t index;
        bool selected;
        std::vector<std::string> texts;
        ColorVector colour;
    };
    // The order matters: row 0 is drawn in green first and selected only in the last case, where
    // the same texts turn yellow. The running row is red without being selected.
    const Case cases[] = {
        {0, false, {"<c:ff0000>~Evil<p->", "Free for all", "3/8"}, ColorVector(0.0f, 1.0f, 0.0f)},
        {1, false, {"busy", "Free for all", "2"}, ColorVector(1.0f, 0.0f, 0.0f)},
        {0, true, {"<c:ff0000>~Evil<p->", "Free for all", "3/8"}, ColorVector(1.0f, 1.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        if (c.selected) row(screen, c.index)->select();
        const auto drawn = drawnRow(c.index);
        // This has to stop the test on a mismatch, since the loop below uses one index for both
        // lists.
        ASSERT_EQ(drawn.size(), c.texts.size()) << c.index;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].text, c.texts[i]) << c.index;
            EXPECT_EQ(drawn[i].colour.r, c.colour.r) << c.index;
            EXPECT_EQ(drawn[i].colour.g, c.colour.g) << c.index;
            EXPECT_EQ(drawn[i].colour.b, c.colour.b) << c.index;
        }
        // The name from x 30, the type from 40, the count from 230.
        EXPECT_EQ(drawn[0].pen.x, 30);
        EXPECT_EQ(drawn[1].pen.x, 40);
        EXPECT_EQ(drawn[2].pen.x, 230);
    }
}

TEST_F(MultiSetupTest, aNameLongerThanItsRowIsDrawnCutWithDotsInsideTheRow) {
    // As long as the wire carries: a host names its game freely.
    const std::string longName(255, 'W');
    transport->offer(1, longName.c_str(), 3, 8);
    transport->offer(2, "short", 3, 8);
    WMultiSetup* screen = open();
    controltest::FakeFont font;
    const controltest::LentFont lent(style->font_normal, font);
    // Row 0 has to be cut and row 1 must not be, so dots added to every name would fail as well.
    for (std::int32_t index : {0, 1}) {
        WGameItem* shown = row(screen, index);
        ASSERT_NE(shown, nullptr);
        // The name starts at x 30, so a row no wider than that would leave it no room and the
        // checks below would mean nothing.
        ASSERT_GT(shown->width(), 30);
        Image32 target(Point(shown->width(), WGameItem::kHeight));
        DrawContext context(&target, Rect(0, 0, shown->width(), WGameItem::kHeight));
        font.drawn.clear();
        shown->draw(context);
        ASSERT_FALSE(font.drawn.empty());
        const std::string name = font.drawn[0].text;
        // Measured from the text handed to the font, not from the pixels: the string itself has to
        // fit, and clipping at the row's edge would not be enough.
        EXPECT_LE(font.drawn[0].pen.x + font.textSize(String(name.c_str())).x, shown->width()) << name;
        if (index == 0) {
            // The name ends in three dots and all before them is an unbroken start of the real
            // name. If 20 letters fit, the text is 20 times W and then the dots.
            EXPECT_EQ(name.substr(name.size() - 3), "...");
            EXPECT_EQ(name.substr(0, name.size() - 3), longName.substr(0, name.size() - 3));
        } else {
            EXPECT_EQ(name, "short");
        }
    }
}

TEST_F(MultiSetupTest, aRunningSessionNeverEnablesJoinButAnEnabledJoinJoinsIt) {
    transport->offer(1, "free");
    transport->offer(2, "busy", 2, 8, true);
    WMultiSetup* screen = open();
    // Selecting a running game as the first choice does not switch Join on, and activating its
    // row, as a double click does, joins nothing.
    row(screen, 1)->select();
    EXPECT_FALSE(screen->joinButton->isEnabled());
    row(screen, 1)->activate();
    flush();
    EXPECT_EQ(transport->joinedId, 0);

    row(screen, 0)->select();
    flush();
    EXPECT_TRUE(screen->joinButton->isEnabled());
    // Moving from the free game to the running one leaves Join enabled: selecting a running row
    // does not switch the button off again.
    row(screen, 1)->select();
    flush();
    EXPECT_TRUE(screen->joinButton->isEnabled());
    // The join goes to the row selected now, not to the one that enabled the button, so the
    // transport sees id 2.
    screen->onJoin(nullptr);
    EXPECT_EQ(transport->joinedId, 2);
    EXPECT_EQ(screen->result(), WMultiSetup::kOk);
}

TEST_F(MultiSetupTest, aDoubleClickOnAFreeSessionJoinsIt) {
    transport->offer(1, "free");
    WMultiSetup* screen = open();
    row(screen, 0)->select();
    // Activating the row stands for the double click. The row is selected first, as a first click
    // would do, and the flush lets the queued work run before the result is read.
    row(screen, 0)->activate();
    flush();
    EXPECT_EQ(transport->joinedId, 1);
    EXPECT_EQ(screen->result(), WMultiSetup::kOk);
    // The client carries the player's name by the time it has joined.
    EXPECT_EQ(std::string(client.ownPlayer.nameText().c_str()), "Vel");
}

TEST_F(MultiSetupTest, aPasswordSessionAsksForItsPasswordAndACancelledBoxChangesNothing) {
    transport->offer(1, "locked", 2, 8, false, 0, true);
    WMultiSetup* screen = open();
    row(screen, 0)->select();
    // Filled only by the first answer function, which records where the box stands while it is
    // open. The second one does not write to it, so exactly one entry is expected at the end.
    std::vector<Point> placed;
    answer = [&](WWindow* window) {
        auto* box = dynamic_cast<WPassBox*>(window);
        EXPECT_NE(box, nullptr);
        if (box != nullptr) placed.push_back(box->topLeft());
        return WMultiSetup::kCancel;
    };
    screen->onJoin(nullptr);
    EXPECT_EQ(transport->joinedId, 0);
    EXPECT_EQ(screen->result(), 0);
    // The periodic refresh has to be on again after a cancelled box, or the list would stay as it
    // was for as long as the screen is open.
    EXPECT_TRUE(screen->refreshEnabled);

    // The same screen and selection are used again, which shows that the cancelled box left the
    // join ready to be repeated. This time the password is put in the field before OK is answered.
    answer = [&](WWindow* window) {
        auto* box = dynamic_cast<WPassBox*>(window);
        if (box == nullptr) return WMultiSetup::kCancel;
        box->passwordBox->setText(String("open sesame"));
        return WMultiSetup::kOk;
    };
    screen->onJoin(nullptr);
    EXPECT_EQ(transport->joinedId, 1);
    EXPECT_EQ(transport->joinedPassword, "open sesame");
    EXPECT_EQ(screen->result(), WMultiSetup::kOk);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0], Point(250, 250));
}

TEST_F(MultiSetupTest, aRefusedJoinIsShownAndTheScreenStays) {
    transport->offer(1, "free");
    transport->failJoin = true;
    WMultiSetup* screen = open();
    row(screen, 0)->select();
    screen->onJoin(nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "net_incorrectPassword");
    // A refusal leaves the screen open with result 0, so the player can try again or choose
    // another game.
    EXPECT_EQ(screen->result(), 0);
}

TEST_F(MultiSetupTest, theSelectionFollowsItsSessionAcrossARefreshThatMovesIt) {
    transport->offer(1, "first");
    transport->offer(2, "second");
    WMultiSetup* screen = open();
    row(screen, 1)->select();
    // The steps turn the offered list from first, second into third, second: the erase leaves
    // second, the offer makes second, third, the copy makes second, third, second, and the last
    // erase drops the leading one.
    transport->offered.erase(transport->offered.begin());
    transport->offer(3, "third");
    transport->offered.push_back(transport->offered.front());
    transport->offered.erase(transport->offered.begin());
    // Now: third, second.
    screen->refreshSessions();
    ASSERT_EQ(screen->sessionList->items().size(), 2u);
    EXPECT_EQ(screen->sessionList->getSelectedIndex(), 1);
    EXPECT_EQ(std::string(row(screen, 1)->session().name.c_str()), "second");

    transport->offered.pop_back();
    screen->refreshSessions();
    // When the selected game disappears nothing is selected. The selection does not pass to the
    // game that remains, so Join cannot reach a game the player did not pick.
    EXPECT_EQ(screen->sessionList->getSelected(), nullptr);
}

TEST_F(MultiSetupTest, theRefreshRunsEverySecondButNotUnderASubDialog) {
    // In place before the screen opens, so that the screen's timer counts from these ticks and not
    // from real time.
    controltest::ManualTicks ticks;
    WMultiSetup* screen = open();
    // Offered after the screen has read its list, so only a timed refresh can bring it in. At 999
    // the list is still empty and at 1001 the game is there.
    transport->offer(1, "late");
    ticks.runTo(999);
    EXPECT_TRUE(screen->sessionList->items().empty());
    ticks.runTo(1001);
    flush();
    EXPECT_EQ(screen->sessionList->items().size(), 1u);
    // Cleared by hand in place of opening a dialog. The tick at 2002 lies past the next second,
    // yet the second game stays out of the list.
    screen->refreshEnabled = false;
    transport->offer(2, "later");
    ticks.runTo(2002);
    flush();
    EXPECT_EQ(screen->sessionList->items().size(), 1u);
}

TEST_F(MultiSetupTest, aNameOverThirtyCharactersIsCutByTheBoxAndReachesTheSettingsAndTheClient) {
    WMultiSetup* screen = open();
    // Five letters more than the box holds. The first 30 are kept, and the shortened name, not the
    // typed one, is what the settings and the client receive.
    typeInto(screen->nameBox, std::string(35, 'k'));
    EXPECT_EQ(screen->nameBox->getText().length(), 30u);
    EXPECT_EQ(Options::instance().playerName.length(), 30u);
    EXPECT_EQ(std::string(client.ownPlayer.nameText().c_str()), std::string(30, 'k'));
}

TEST_F(MultiSetupTest, anAddressThatCannotBeParsedIsShownThenTheLocalNetworkIsSearched) {
    transport->offer(1, "local");
    WMultiSetup* screen = open();
    typeInto(screen->addressBox, "::bad");
    ASSERT_EQ(errors.size(), 1u);
    // The message has to name the address that was typed, and the next check makes sure the <ip>
    // mark in its text was replaced and is not shown as it stands.
    EXPECT_NE(errors[0].find("::bad"), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].find("<ip>"), std::string::npos);
    EXPECT_TRUE(screen->addressBox->getText().empty());
    // The bad address is dropped from the box, the screen and the settings alike. Left in the
    // settings, it would be tried again the next time the screen opens.
    EXPECT_TRUE(screen->address.empty());
    EXPECT_TRUE(Options::instance().lastIP.empty());
    ASSERT_FALSE(transport->addresses.empty());
    // The last connection made uses the empty address, which searches the local network, so the
    // refresh that follows finds the local game.
    EXPECT_EQ(transport->addresses.back(), "");
    screen->refreshSessions();
    EXPECT_EQ(screen->sessionList->items().size(), 1u);
}

TEST_F(MultiSetupTest, aWellFormedAddressReconnectsOnceAndIsKept) {
    WMultiSetup* screen = open();
    // Counted after the screen has opened, so that connections made while opening are left out and
    // only those caused by typing are measured.
    const std::size_t before = transport->addresses.size();
    typeInto(screen->addressBox, "10.0.0.7:4000");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(transport->addresses.size(), before + 1);
    EXPECT_EQ(transport->addresses.back(), "10.0.0.7:4000");
    EXPECT_EQ(std::string(Options::instance().lastIP.c_str()), "10.0.0.7:4000");
    // Committing the same text again does not reconnect.
    typeInto(screen->addressBox, "10.0.0.7:4000");
    EXPECT_EQ(transport->addresses.size(), before + 1);
}

TEST_F(MultiSetupTest, aRememberedAddressIsSearchedAsTheScreenOpensAndAReturnOnItKeepsIt) {
    // The address has to be in the settings before the screen opens, since opening is what reads
    // and searches it. Here the count is taken before open() for the same reason.
    Options::instance().lastIP = "10.0.0.7";
    transport->offer(3, "far away");
    const std::size_t before = transport->addresses.size();
    WMultiSetup* screen = open();
    EXPECT_EQ(std::string(screen->addressBox->getText().c_str()), "10.0.0.7");
    ASSERT_EQ(transport->addresses.size(), before + 1) << "the shown address is searched";
    EXPECT_EQ(transport->addresses.back(), "10.0.0.7");
    EXPECT_EQ(screen->sessionList->items().size(), 1u) << "its games are listed at once";
    EXPECT_TRUE(errors.empty());
    typeInto(screen->addressBox, "10.0.0.7");
    // The address is unchanged and already connected, so committing it again must not add a
    // connection; that would drop a working one for nothing.
    EXPECT_EQ(transport->addresses.size(), before + 1) << "connected, a Return on it keeps the connection";
}

TEST_F(MultiSetupTest, aRememberedAddressThatCannotBeParsedIsShownThenTheLocalNetworkIsSearched) {
    // The same bad address as in the typed case, but met while the screen opens. The error, the
    // emptied settings and the fall back to the local network all have to be done by the time
    // open() returns.
    Options::instance().lastIP = "::bad";
    transport->offer(1, "local");
    WMultiSetup* screen = open();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("::bad"), std::string::npos) << errors[0];
    EXPECT_TRUE(screen->addressBox->getText().empty());
    EXPECT_TRUE(Options::instance().lastIP.empty());
    EXPECT_EQ(transport->addresses.back(), "");
    // No refresh is asked for here: the local game is listed as part of opening.
    EXPECT_EQ(screen->sessionList->items().size(), 1u);
}

TEST_F(MultiSetupTest, aListThatCannotBeReadEvenLocallyClosesTheScreen) {
    WMultiSetup* screen = open();
    // Both steps are needed to leave the client without a network: the factory now returns an
    // empty reference, so no new one can be made, and the detach below takes away the one in use.
    client.directPlayTransport = [] { return Ref<Network>(); };
    client.detachNetwork();
    screen->refreshSessions();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "net_disconnectedIP");
    EXPECT_EQ(screen->result(), WMultiSetup::kCancel);
    // With the refresh off, the timer cannot raise the same error again each second while the
    // closed screen waits to be removed.
    EXPECT_FALSE(screen->refreshEnabled);
}

TEST_F(MultiSetupTest, backClosesWithCancelAndDropsTheQuartermasterStock) {
    WMultiSetup* screen = open();
    // A plain registered entity plays the part of the stock. All that counts is that its handle is
    // stored where the screen looks when it closes.
    Entity* stock = Entity::createRegistered();
    ASSERT_NE(stock, nullptr);
    WQMScreen::quartermasterStock = stock->getHandle();
    // A copy of the handle is kept because Back resets the shared one, and the copy is then the
    // only way left to ask whether the entity itself is gone.
    EntityHandle kept = WQMScreen::quartermasterStock;
    screen->onBack(nullptr);
    EXPECT_EQ(screen->result(), WMultiSetup::kCancel);
    EXPECT_EQ(WQMScreen::quartermasterStock, EntityHandle());
    // Deleted entities are removed only at the flush. After it the kept handle resolves to the
    // World's null entity, which shows that the stock was deleted and not merely forgotten.
    theWorld->flushDeletedEntities();
    EXPECT_EQ(kept.resolve(), theWorld->getNullEntity());
}

TEST_F(MultiSetupTest, escapeLeavesTheScreenAsBackDoes) {
    struct Case {
        const char* name;
        bool typedAName;
    };
    for (const Case c : {Case{"as it opens", false}, Case{"after a name was typed", true}}) {
        SCOPED_TRACE(c.name);
        WMultiSetup* screen = open();
        // Queued before execute(), which does not return until the screen is closed. In the second
        // case the name box has been typed into first, and Escape must still reach the screen.
        then([&] {
            if (c.typedAName) typeInto(screen->nameBox, "ria");
            key(controls::kEscapeKey);
        });
        EXPECT_EQ(screen->execute(), WMultiSetup::kCancel);
        // Lets windows that wait for deletion go before the next case opens its own screen.
        manager.flushDeletes();
    }
}

/// The screen's open dialog of the type, as a person sees it over the screen.
template <class T>
T* openOver(WMultiSetup* screen) {
    // Searched from the last child backwards, so the dialog added latest is found first. A box
    // already marked for deletion is passed over, and a null result means that no dialog of the
    // type is open.
    for (WWindow* child = screen->lastChild(); child != nullptr; child = child->previous()) {
        if (auto* found = dynamic_cast<T*>(child); found != nullptr && !child->hasState(WWindow::kDeletePending))
            return found;
    }
    return nullptr;
}

TEST_F(MultiSetupTest, aLockedGameIsJoinedWithThePasswordTypedAsItsBoxOpens) {
    struct Case {
        const char* name;
        bool enterAccepts;  // else the OK button
    };
    for (const Case c : {Case{"OK", false}, Case{"Enter", true}}) {
        SCOPED_TRACE(c.name);
        transport->offered.clear();
        transport->offer(7, "locked", 1, 8, false, 0, true);
        WMultiSetup::prompts().runModal = nullptr;  // the boxes run as the program runs them
        WMultiSetup* screen = open();
        screen->refreshSessions();
        flush();
        // A real click on the row selects the game, which enables Join for the click further down.
        click(row(screen, 0));
        flush();
        bool fieldShows = false;
        then([] {});  // a frame draws the box
        then([&] {
            WPassBox* box = openOver<WPassBox>(screen);
            // A failed assertion here leaves only this lambda, not the whole test, but it keeps
            // the lines below from using a null box.
            ASSERT_NE(box, nullptr);
            // A rim around the field stands out from the box's dark ground beside it.
            Image* shown = display->getScreenImage();
            const Point field = box->passwordBox->screenOrigin();
            const Point rimAt(field.x + 40, field.y - 3);
            const Point groundAt(field.x + 40, field.y - 12);
            ImageLock lock(*shown);
            const Color rim = shown->getPixel(rimAt);
            const Color ground = shown->getPixel(groundAt);
            // Compares the summed channels of the two points, so the test depends on contrast and
            // not on exact colours. A rim of 0, 80, 0 on a ground of 0, 10, 0 differs by 70 and
            // passes; a difference of 60 does not.
            fieldShows = std::abs(int(rim.r) + rim.g + rim.b - (int(ground.r) + ground.g + ground.b)) > 60;
            // The field is not clicked first, so the letters arrive only if the box opens with the
            // password field ready for typing. Each small letter is sent with its capital's key
            // code: 's' is 115, and 115 - 32 = 83.
            for (const char letter : std::string("secret")) key(static_cast<std::uint8_t>(letter - 32), letter);
            if (c.enterAccepts) {
                key(dialogtest::kEnter);
                flush();
            } else {
                click(box->okButton);
            }
        });
        // This click opens the box and runs it, and the steps queued above are carried out
        // meanwhile. They have to be queued first, because nothing after this line runs until the
        // box is answered.
        click(screen->joinButton);
        flush();
        EXPECT_EQ(transport->joinedId, 7);
        EXPECT_EQ(transport->joinedPassword, "secret");
        EXPECT_TRUE(fieldShows) << "the player sees where to type";
        while (WWindow* child = manager.firstChild()) delete child;
        // The windows are deleted first and the transport is closed after them, so the next case
        // starts without this one's session.
        transport->close();
    }
}

TEST_F(MultiSetupTest, aGameIsHostedUnderTheNameTypedAsItsDialogOpens) {
    WMultiSetup::prompts().runModal = nullptr;
    WMultiSetup* screen = open();
    then([&] {
        WCreateServerBox* box = openOver<WCreateServerBox>(screen);
        ASSERT_NE(box, nullptr);
        // No field is clicked before typing. The result is \"den\" alone, so the name field has to
        // be ready for typing as the dialog opens, with the offered name replaced by the first
        // letter and not added to.
        for (const char letter : std::string("den")) key(static_cast<std::uint8_t>(letter - 32), letter);
        typeInto(box->passwordBox, "pw");
        click(box->okButton);
    });
    click(screen->hostButton);
    flush();
    EXPECT_EQ(transport->hostedName, "den") << "the typed name replaces the offered one";
    EXPECT_EQ(transport->hostedPassword, "pw");
}

TEST_F(MultiSetupTest, theScreenIsCentredInItsParent) {
    WMultiSetup* screen = open();
    // Here half of the difference is taken, while the host dialog halves each size by itself. The
    // two can differ by a pixel when a size is odd.
    EXPECT_EQ(screen->topLeft(), Point((800 - screen->width()) / 2, (600 - screen->height()) / 2));
    // The new size is passed in directly, and the screen has to centre itself by that argument:
    // 640 by 400 takes the place of 800 by 600 in the same formula.
    screen->onParentResized(Point(640, 400));
    EXPECT_EQ(screen->topLeft(), Point((640 - screen->width()) / 2, (400 - screen->height()) / 2));
}

}  // namespace
}  // namespace multisetuptest
