/*
 * Builds the end screen of a multiplayer game and registers the factories through which the client
 * opens it and the player list. The constructor does nearly all the work: it loads the picture,
 * adds the title, the line of departed players and the column heads, then fills the list with
 * score rows. After that the window paints its backdrop and polls the client's session on each
 * tick unless the game is local. It keeps a reference to the client, which must therefore outlive
 * it.
 */
#include "game/gui/screens/WMultiEndScreen.h"

#include "common/Language.h"
#include "common/WQELButton.h"
#include "common/WQELText.h"
#include "engine/display/DrawContext.h"
#include "engine/font/Font.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WListBox.h"
#include "engine/image/Image.h"
#include "engine/style/Style.h"
#include "game/gui/screens/WPlayerList.h"
#include "game/net/Client.h"
#include "game/net/SessionScreens.h"
#include "game/world/World.h"

namespace {

String endScreenText(const char* key) { return Language::interfaceTexts.lookup(String(key)); }

/// "<name> has left the game." for each player who left, on one line of the
/// width: where all do not fit, each takes an equal share, its name cut.
String departuresLine(Font* font, const std::vector<String>& names, std::int32_t width) {
    const String gap("  ");
    const String phrase = " " + endScreenText("net_playerLeft");
    // A negative width means whole names; otherwise each name is fitted to that many pixels while
    // the phrase behind it stays complete.
    const auto joined = [&](std::int32_t nameWidth) {
        String line;
        for (const String& name : names) {
            if (!line.empty()) line += gap;
            line += nameWidth < 0 ? name : controls::fittedText(font, name, nameWidth);
            line += phrase;
        }
        return line;
    };
    const String whole = joined(-1);
    if (font == nullptr || font->textSize(whole).x <= width) return whole;
    const auto count = static_cast<std::int32_t>(names.size());
    // The gaps come off first, then the rest is divided. With a width of 760, three names and a
    // gap of 10, each share is (760 - 20) / 3 = 246; a phrase 150 wide leaves 96 for the name. An
    // empty list has already returned above, so the count is not zero here.
    const std::int32_t share = (width - font->textSize(gap).x * (count - 1)) / count;
    return joined(share - font->textSize(phrase).x);
}

}  // namespace

WMultiEndScreen::WMultiEndScreen(WWindow* parent, const String& picturePath, bool won, Client& client)
    : WWindow(parent, Rect(0, 0, 800, 600)), client_(client), picturePath_(picturePath) {
    constexpr int kLeft = 0;
    endScreenPictures().push_back(picturePath);
    picture_ = imageFormatManager().getImage(picturePath, false);
    new WQELLargeText(this, Rect(0, 50, 800, 75), endScreenText(won ? "misc_victory" : "misc_failure"),
                      Style::kCentred);
    // A win because the others left says so, on the one line above the picture's own words.
    if (!client.departedPlayers.empty()) {
        // Created empty because the text has to be measured with the control's own font, which is
        // known only once the control exists.
        auto* departures = new WQELMediumText(this, Rect(20, 78, 780, 98), String(), Style::kCentred);
        departures->setText(departuresLine(departures->labelFont(), client.departedPlayers, departures->width()));
    }
    new WQELMediumText(this, Rect(135, 165, 425, 185), endScreenText("scoreList_teams"), kLeft);
    new WQELMediumText(this, Rect(455, 165, 555, 185), endScreenText("scoreList_numGamesWon"), kLeft);
    new WQELMediumText(this, Rect(555, 165, 655, 185), endScreenText("scoreList_frags"), kLeft);
    list_ = new WListBox(this, Rect(125, 200, 675, 530));
    // The dark rectangle this window draws is the list's background.
    list_->drawBackground = false;
    playerlist::ScoreRowsOptions options;
    // The score rows take the player by network id, and the same id finds the viewing team below.
    // Without a World or a matching player the team keeps the options' default.
    options.ownPlayerId = playerinfo::playerId(client.ownPlayer);
    options.endScreen = true;
    // The game window has gone: the viewer is the own player's side.
    if (theWorld != nullptr) {
        if (const Player* own = theWorld->findPlayerByNetworkId(options.ownPlayerId))
            options.viewingTeam = own->info.team;
    }
    list_->setItems(playerlist::scoreRows(options));
    new WQELButton(this, Point(280, 540), EventCallback(this, &WMultiEndScreen::onClosePressed),
                   endScreenText("genericGui_close"), WQELButton::kMedium);
    centreInParent();
}

WMultiEndScreen::~WMultiEndScreen() = default;

void WMultiEndScreen::draw(DrawContext& context) {
    constexpr int kFilled = 1;
    // The picture goes first, since the translucent rectangle has to darken it; the rectangle's
    // coordinates must match those of the list box.
    if (picture_) context.drawImage(picture_.get(), Point(0, 0), nullptr, nullptr);
    context.rect(Rect(125, 200, 675, 530), Color(0, 0, 0, 150), kFilled, nullptr);
}

void WMultiEndScreen::onParentResized(const Point&) { centreInParent(); }

void WMultiEndScreen::tick() {
    if (!client_.localGame) client_.pollSession();
}

void WMultiEndScreen::onClosePressed(Event*) { tryClose(0); }

void registerMultiplayerWindows() {
    clientScreenFactories().playerList = [](WWindow* parent, Client& client, bool connectMode) -> WWindow* {
        auto* list = new WPlayerList(parent, connectMode, client);
        list->centreInParent();
        return list;
    };
    // Unlike the player list, which is handed back to the caller, the end screen is run right here
    // with execute and nothing is returned.
    clientScreenFactories().endScreen = [](WWindow* parent, Client& client, const String& picture, bool won) {
        (new WMultiEndScreen(parent, picture, won, client))->execute();
    };
}
