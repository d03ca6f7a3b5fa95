/*
 * Turns the client's player entries or the World's statistics into list rows, and draws those rows
 * column by column. The constructor lays out the headings once and calls refresh, which a
 * repeating timer then calls again; the mode fixed at construction picks connectRows or scoreRows
 * as the source. A row is a snapshot: it holds the values it was built with, and a change shows
 * when the next refresh hands the list box new rows. A kick runs from the button to its row's kick
 * method and on to the action made in connectRows, which reaches the server through the client.
 */
#include "game/gui/screens/WPlayerList.h"

#include <algorithm>

#include "common/Language.h"
#include "common/WQELText.h"
#include "common/colours/PlayerColours.h"
#include "engine/display/DrawContext.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/GuiColour.h"
#include "engine/gui/WButton.h"
#include "engine/image/Image.h"
#include "engine/image/Palette.h"
#include "engine/style/Style.h"
#include "game/net/Client.h"
#include "game/net/PlayerInfo.h"
#include "game/viewer/GameWindowRecord.h"
#include "game/world/Player.h"
#include "game/world/ScoreTable.h"
#include "game/world/World.h"

namespace playerlist {

// The mask keeps the index within 0 to 15 whatever comes in: 17 gives 1 and -1 gives 15.
ColorVector playerColour(std::int32_t colourIndex) { return playerColours(colourIndex & 15).color; }

// The order of the tests is the rule here, because several flags can be set at once. An entry in
// the game with its setup received, not loaded, gets 3 dots when spawned is set and 2 when it is
// not.
WaitStatus waitStatus(bool inGame, bool setupReceived, bool loaded, bool spawned) {
    if (!inGame) return {"connectList_lobby", 0};
    if (!setupReceived) return {"connectList_select", 1};
    // Tested before spawned, so a loaded entry shows ready with 4 dots even while spawned is set
    // as well.
    if (loaded) return {"connectList_ready", 4};
    if (spawned) return {"connectList_spawn", 3};
    return {"connectList_wait", 2};
}

}  // namespace playerlist

namespace {

String playerListText(const char* key) { return Language::interfaceTexts.lookup(String(key)); }

String numberText(std::int32_t value) {
    String text;
    text.format("%d", value);
    return text;
}

/// The marker tinted by the row colour, vertically centred at x.
void drawRowMarker(DrawContext& context, Image* marker, const ColorVector& colour, std::int32_t x,
                   std::int32_t rowHeight) {
    if (marker == nullptr) return;
    // The tint lives in the image's palette, not in the draw call, so it has to be set right
    // before each draw; rows that share one image would otherwise show the colour of whichever row
    // set it last.
    if (Palette* palette = marker->palette()) palette->setColorScale(guicolour::scaled(colour, 1.4f));
    // A marker 8 high in a row of 18 lands at y 5.
    context.drawImage(marker, Point(x, (rowHeight - marker->height()) / 2), nullptr, nullptr);
}

/// Plain text through the style: names come from peers and are never markup.
void drawRowText(DrawContext& context, Style* style, const ColorVector& colour, const Rect& rect, const String& text) {
    if (style == nullptr || text.empty()) return;
    style->drawText(context, nullptr, colour, rect, text, Style::kLeft, false);
}

Ref<Image> markerImage() { return imageFormatManager().getImage(String(playerlist::kMarkerImage), true); }

}  // namespace

// ---- Rows ---------------------------------------------------------------------------

WTeamItem::WTeamItem(const String& name, const ColorVector& colour)
    : WListItem(Point(0, playerlist::kRowHeight), EventCallback(), EventCallback()), teamName(name), colour(colour) {}

void WTeamItem::draw(DrawContext& context) {
    constexpr int kFilled = 1;
    // Rect takes left, top, right and bottom, so in a row 18 high the bar covers y 2 to 16 and
    // stops 32 pixels short of the row's right edge.
    const Rect bar(2, 2, width() - 32, height() - 2);
    context.rect(bar, Style::toColor(colour), kFilled, nullptr);
    // The name starts 5 pixels inside the bar and shares its right edge; black stays readable on
    // the grey, red and green bars.
    drawRowText(context, style(), ColorVector(0.0f, 0.0f, 0.0f), Rect(7, 2, width() - 32, height() - 2), teamName);
}

// The entry is read for its name during construction and no reference to it is kept, so the row
// does not depend on the statistics table afterwards.
WPlayerItem::WPlayerItem(const ScoreRow& entry, std::int32_t frags, std::int32_t alive, std::int32_t dead,
                         const ColorVector& colour, bool localPlayer, std::int32_t points)
    : WListItem(Point(0, playerlist::kRowHeight), EventCallback(), EventCallback()),
      playerName(entry.playerName),
      points(points),
      frags(frags),
      localPlayer(localPlayer),
      colour(colour),
      marker(markerImage()) {
    // The second number is the squad's size, not the dead: 3 living and 1 dead give "3/4". With
    // either count at -1 the text stays empty, which draw also reads as a sign to move the number
    // columns.
    if (alive != -1 && dead != -1) aliveText.format("%d/%d", alive, alive + dead);
}

Rect WPlayerItem::nameBox() const { return Rect(18, 1, 250, height() - 1); }

// The columns were laid out for a row of 550; beside the list's scroll bar the row is narrower.
Rect WPlayerItem::aliveBox() const { return Rect(450, 1, std::min<std::int32_t>(550, width()), height() - 1); }

void WPlayerItem::draw(DrawContext& context) {
    const ColorVector white(1.0f, 1.0f, 1.0f);
    const std::int32_t bottom = height() - 1;
    if (localPlayer) drawRowMarker(context, marker.get(), colour, 6, height());
    drawRowText(context, style(), white, nameBox(), playerName);
    // Without an alive column the numbers take its place.
    const std::int32_t shift = aliveText.empty() ? 100 : 0;
    // With alive text the points start at x 250 and the frags at 350; without it the shift of 100
    // puts them at 350 and 450. Negative points leave their column blank and do not move the
    // frags.
    if (points >= 0)
        drawRowText(context, style(), white, Rect(250 + shift, 1, 350 + shift, bottom), numberText(points));
    // The shifted column would end at 550, so its right edge is cut to the row's width when the
    // row is narrower.
    drawRowText(context, style(), white, Rect(350 + shift, 1, std::min<std::int32_t>(450 + shift, width()), bottom),
                numberText(frags));
    // An empty alive text is dropped inside drawRowText, so no test is needed here.
    drawRowText(context, style(), white, aliveBox(), aliveText);
}

WKickButton::WKickButton(WWindow* parent, const Rect& rect, const String& label, const EventCallback& onPress)
    : WWindow(parent, rect), label(label), onPress(onPress) {}

void WKickButton::draw(DrawContext& context) {
    if (style() == nullptr) return;
    style()->drawText(context, font(), playerlist::kKickLabelGrey, Rect(0, 0, width(), height()), label,
                      Style::kCentred, false);
}

// For a button made by WPlayerWait, onPress leads to WPlayerWait::kick, which ignores the event
// and uses the row's own transport id.
bool WKickButton::onMousePress(const Point& point, std::uint8_t, std::uint16_t) {
    ButtonPressEvent event(this, point);
    onPress.post(&event);
    return true;
}

WPlayerWait::WPlayerWait(Style* style, const String& name, bool setupReceived, bool loaded, const ColorVector& colour,
                         bool localPlayer, NetworkPlayerId transportId, bool inGame, bool spawned,
                         KickAction kickAction)
    : WListItem(Point(0, playerlist::kRowHeight), EventCallback(), EventCallback()),
      playerName(name),
      localPlayer(localPlayer),
      colour(colour),
      marker(markerImage()),
      transportId(transportId),
      rowStyle_(style),
      kickAction_(std::move(kickAction)) {
    // The status is worked out once, here; later progress of the player appears through a new row,
    // not through a change to this one.
    const playerlist::WaitStatus status = playerlist::waitStatus(inGame, setupReceived, loaded, spawned);
    statusText = playerListText(status.key);
    dots = status.dots;
    // A kick of transport id 0 would reach every player.
    if (kickAction_ && !localPlayer && transportId != 0) {
        // Position 0 is provisional: the row is created with a width of 0, and layout moves the
        // button once the real width is known.
        kickButton_ = new WKickButton(this, Rect(0, 0, 50, playerlist::kRowHeight), playerListText("connectList_kick"),
                                      EventCallback(this, &WPlayerWait::kick));
    }
}

void WPlayerWait::layout() {
    // In a row 550 wide the 50 wide button gets its left edge at 500. statusBox reads that edge,
    // so the status text follows the button.
    if (kickButton_ != nullptr) kickButton_->moveTo(Point(width() - kickButton_->width(), 0));
}

void WPlayerWait::kick(Event*) {
    // The action is empty once onClose has run, and calling an empty std::function would throw.
    if (kickAction_) kickAction_(transportId);
}

Rect WPlayerWait::nameBox() const { return Rect(18, 1, 300, height() - 1); }

Rect WPlayerWait::statusBox() const {
    // Eighty pixels hold no more than a short status ("Choosing squad" needs more);
    // the free room of the row runs on to the kick button.
    const std::int32_t right = kickButton_ != nullptr ? kickButton_->rect().left : width();
    // In a row of 550 the box ends at 500 with a kick button and at 550 without one. The lower
    // bound of 430 keeps the box at least 80 wide, also before layout has moved the button away
    // from 0.
    return Rect(350, 1, std::max<std::int32_t>(right, 430), height() - 1);
}

void WPlayerWait::draw(DrawContext& context) {
    // The style handed to the constructor comes first; the window's own style is the fallback.
    Style* drawStyle = rowStyle_ != nullptr ? rowStyle_ : style();
    const ColorVector white(1.0f, 1.0f, 1.0f);
    if (localPlayer) drawRowMarker(context, marker.get(), colour, 6, height());
    drawRowText(context, drawStyle, white, nameBox(), playerName);
    // The dots are 10 pixels apart from x 300, so the largest count, 4, puts the last at 330,
    // clear of the status text at 350.
    for (std::int32_t i = 0; i < dots; ++i) drawRowMarker(context, marker.get(), colour, 300 + 10 * i, height());
    drawRowText(context, drawStyle, white, statusBox(), statusText);
}

// ---- The list -----------------------------------------------------------------------

WPlayerList::WPlayerList(WWindow* parent, bool connectMode, Client& client)
    : WPicture(parent, Point(0, 0), String("gui/back/player_list")), connectMode_(connectMode), client_(client) {
    constexpr int kLeft = 0;
    const std::int32_t w = width();
    // The headings are created with this window as parent and no pointer to them is kept, so their
    // texts are settled here and refresh does not touch them.
    new WQELLargeText(this, Rect(0, 18, w, 48), playerListText(connectMode ? "connectList_connect" : "scoreList_score"),
                      Style::kCentred);
    if (connectMode) {
        new WQELMediumText(this, Rect(40, 65, 330, 85), playerListText("connectList_players"), kLeft);
        new WQELMediumText(this, Rect(330, 65, 430, 85), playerListText("connectList_status"), kLeft);
    } else {
        new WQELMediumText(this, Rect(40, 65, 330, 85), playerListText("scoreList_teams"), kLeft);
        // scoreRows uses the same hasPointsLimit test to decide whether the rows carry points, so
        // heading and column have to be changed together.
        if (theWorld != nullptr && theWorld->mplayerHeader.hasPointsLimit()) {
            String limit;
            limit.format("%s(%d)", pointsLimitTitle().c_str(), theWorld->gameSettings.pointsLimit);
            new WQELMediumText(this, Rect(260, 65, 360, 85), limit, kLeft);
        }
        new WQELMediumText(this, Rect(360, 65, 460, 85), playerListText("scoreList_frags"), kLeft);
        new WQELMediumText(this, Rect(460, 65, 560, 85), playerListText("scoreList_alive"), kLeft);
    }
    // Row columns count from the list's left edge at 30, headings from this window's: points drawn
    // at x 250 in a row appear at 280 here, under a heading that starts at 260. Moving the list
    // means moving the headings too.
    list_ = new WListBox(this, Rect(30, 120, 580, 430));
    // Fills the list without waiting a full period for the first tick. It has to follow the
    // creation of list_, which refresh uses without a null test.
    refresh();
    refreshTimer.callback = EventCallback(this, &WPlayerList::onRefreshTimer);
    refreshTimer.start(kRefreshMs, true);
}

// The timer's callback points at this object, so the timer must not outlive it.
WPlayerList::~WPlayerList() { refreshTimer.stop(); }

// Ends the rebuilding as soon as the window closes, without waiting for the destructor.
void WPlayerList::onClose() { refreshTimer.stop(); }

void WPlayerList::onRefreshTimer(Event*) { refresh(); }

String WPlayerList::pointsLimitTitle() const {
    if (theWorld == nullptr) return String();
    switch (theWorld->mplayerHeader.gameType) {
        case MPlayerHeader::Normal: {
            // A text the mission supplies under this key wins over the interface's default title.
            const String own = theWorld->speechTexts.lookup(String("optionsNet_pointsLimit_custom"));
            return own.empty() ? playerListText("optionsNet_pointsLimit_default") : own;
        }
        case MPlayerHeader::Skirmish:
            return playerListText("score_title");
        case MPlayerHeader::CaptureTheFlag:
            return playerListText("optionsNet_pointsLimit_ctf");
        case MPlayerHeader::ScavengerHunt:
            return playerListText("optionsNet_pointsLimit_scavenger");
        default:
            return String();
    }
}

void WPlayerList::refresh() {
    if (client_.gameMainWindow() == nullptr) return;
    // The connect list gets by without a World, as its rows come from the client; the score list
    // cannot.
    if (!connectMode_ && theWorld == nullptr) return;
    // Read before setItems replaces the rows and put back afterwards, so that the player's scroll
    // position survives the rebuild.
    const std::int32_t top = list_->getTopIndex();
    if (connectMode_) {
        list_->setItems(connectRows());
    } else {
        playerlist::ScoreRowsOptions options;
        options.ownPlayerId = client_.ownPlayerId;
        if (InGameWindow* main = client_.gameMainWindow()) {
            // Without a viewed player viewingTeam stays -1. Team headings need a team above 0, so
            // none matches and the bars of named teams are red.
            if (const Player* viewer = main->getViewingPlayer()) options.viewingTeam = viewer->info.team;
        }
        list_->setItems(playerlist::scoreRows(options));
    }
    list_->setTopIndex(top);
}

std::vector<WListItem*> WPlayerList::connectRows() {
    std::vector<WListItem*> rows;
    const std::int32_t ownId = client_.ownPlayerId;
    // Only the host kicks; the kick checks again when it fires.
    WPlayerWait::KickAction kick;
    if (client_.server != nullptr) {
        // The action captures the client and not this list, so it does not depend on the list
        // still existing when it fires.
        Client* session = &client_;
        kick = [session](NetworkPlayerId id) {
            if (session->gameMainWindow() != nullptr && session->server != nullptr) session->server->kickPlayer(id);
        };
    }
    // Rows follow the order of client_.players. The spawned flag is the client's own and the same
    // for all rows, and without a server the kick action is empty, which leaves the rows without
    // buttons.
    for (PlayerInfo& entry : client_.players) {
        rows.push_back(new WPlayerWait(style(), entry.nameText(), playerinfo::setupReceived(entry) != 0,
                                       playerinfo::loaded(entry) != 0, playerlist::playerColour(entry.colourIndex),
                                       playerinfo::playerId(entry) == ownId, playerinfo::transportId(entry),
                                       playerinfo::inGame(entry) != 0, client_.spawned, kick));
    }
    return rows;
}

std::vector<WListItem*> playerlist::scoreRows(const ScoreRowsOptions& options) {
    std::vector<WListItem*> rows;
    if (theWorld == nullptr) return rows;
    const bool showPoints = theWorld->mplayerHeader.hasPointsLimit();
    std::int32_t previousTeam = -1;
    for (const auto& row : theWorld->getPlayerStats().rows) {
        const ScoreRow& entry = *row;
        // A heading is added wherever the team differs from the row before, so the table must keep
        // a team's rows together: teams 5, 5, 7 give two headings, 5, 7, 5 would give three. Rows
        // with a team of 0 or below get none.
        if (entry.team != previousTeam && entry.team > 0) {
            if (entry.team == ScoreRow::kNoTeam) {
                rows.push_back(new WTeamItem(playerListText("scoreList_lobbyTeam"), kGrey));
            } else {
                // The team name is first tried as a key into the mission's texts; if nothing is
                // found there, the name itself is shown.
                String name = theWorld->speechTexts.lookup(entry.teamName);
                if (name.empty()) name = entry.teamName;
                rows.push_back(new WTeamItem(name, entry.team == options.viewingTeam ? kGreen : kRed));
            }
        }
        previousTeam = entry.team;
        std::int32_t colourIndex = 0;
        bool local = false;
        // An index outside the World's players keeps the defaults: colour 0 and no marker. The
        // sign is tested first because a negative value cast to size_t would become huge.
        if (entry.playerIndex >= 0 && static_cast<std::size_t>(entry.playerIndex) < theWorld->players.size()) {
            const Player& player = theWorld->players[static_cast<std::size_t>(entry.playerIndex)];
            colourIndex = player.info.colourIndex;
            local = playerinfo::playerId(player.info) == options.ownPlayerId;
        }
        if (options.endScreen) {
            // The two -1 counts suppress the alive text, which also moves the wins and the kills
            // 100 pixels to the right.
            rows.push_back(new WPlayerItem(entry, entry.kills, -1, -1, playerColour(colourIndex), local, entry.wins));
        } else {
            // A score of -1 tells the row to leave the points column blank when the mission has no
            // limit.
            rows.push_back(new WPlayerItem(entry, entry.kills, entry.aliveMembers, entry.deadMembers,
                                           playerColour(colourIndex), local, showPoints ? entry.score : -1));
        }
    }
    return rows;
}
