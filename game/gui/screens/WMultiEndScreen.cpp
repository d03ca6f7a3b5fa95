#include "game/gui/screens/WMultiEndScreen.h"

#include "common/Language.h"
#include "common/WQELButton.h"
#include "common/WQELText.h"
#include "engine/display/DrawContext.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WListBox.h"
#include "engine/image/Image.h"
#include "engine/style/Style.h"
#include "game/gui/screens/WPlayerList.h"
#include "game/net/Client.h"
#include "game/net/SessionScreens.h"
#include "game/world/World.h"

namespace {

String endScreenText(const char* key) { return Language::interfaceTexts.lookup(String(key)); }

}  // namespace

WMultiEndScreen::WMultiEndScreen(WWindow* parent, const String& picturePath, bool won, Client& client)
    : WWindow(parent, Rect(0, 0, 800, 600)), picturePath_(picturePath) {
    constexpr int kLeft = 0;
    endScreenPictures().push_back(picturePath);
    picture_ = imageFormatManager().getImage(picturePath, false);
    new WQELLargeText(this, Rect(0, 50, 800, 75), endScreenText(won ? "misc_victory" : "misc_failure"),
                      Style::kCentred);
    // A win because the others left says so.
    if (!client.departedPlayers.empty()) {
        String departures;
        for (const String& name : client.departedPlayers) {
            if (!departures.empty()) departures += "  ";
            departures += name;
            departures += " ";
            departures += endScreenText("net_playerLeft");
        }
        new WQELMediumText(this, Rect(0, 78, 800, 98), departures, Style::kCentred);
    }
    new WQELMediumText(this, Rect(135, 165, 425, 185), endScreenText("scoreList_teams"), kLeft);
    new WQELMediumText(this, Rect(455, 165, 555, 185), endScreenText("scoreList_numGamesWon"), kLeft);
    new WQELMediumText(this, Rect(555, 165, 655, 185), endScreenText("scoreList_frags"), kLeft);
    list_ = new WListBox(this, Rect(125, 200, 675, 530));
    // The dark rectangle this window draws is the list's background.
    list_->drawBackground = false;
    playerlist::ScoreRowsOptions options;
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
    if (picture_) context.drawImage(picture_.get(), Point(0, 0), nullptr, nullptr);
    context.rect(Rect(125, 200, 675, 530), Color(0, 0, 0, 150), kFilled, nullptr);
}

void WMultiEndScreen::onParentResized(const Point&) { centreInParent(); }

void WMultiEndScreen::onClosePressed(Event*) { tryClose(0); }

void registerMultiplayerWindows() {
    clientScreenFactories().playerList = [](WWindow* parent, Client& client, bool connectMode) -> WWindow* {
        auto* list = new WPlayerList(parent, connectMode, client);
        list->centreInParent();
        return list;
    };
    clientScreenFactories().endScreen = [](WWindow* parent, Client& client, const String& picture, bool won) {
        (new WMultiEndScreen(parent, picture, won, client))->execute();
    };
}
