/*
 * Lets the player join or host a network game and prepare a character for it. The constructor and
 * a repeating timer drive refreshSessions, which asks the client for its sessions and rebuilds the
 * rows that joining then reads. Edits of the name and address go straight to the options and on to
 * the client. The password, host and error boxes clear refreshEnabled while they are open, so the
 * list is not rebuilt beneath them. The screen ends with kOk once a game is joined or hosted, and
 * with kCancel on Back or when no connection can be restored. Character screens work on a scratch
 * actor that is removed from the World afterwards.
 */
#include "main_menu/multi/WMultiSetup.h"

#include <cstdio>
#include <vector>

#include "common/Language.h"
#include "common/Options.h"
#include "common/WQELButton.h"
#include "common/WQELControls.h"
#include "common/WQELMessageBox.h"
#include "common/WQELText.h"
#include "engine/display/DrawContext.h"
#include "engine/exception/Exception.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/Image.h"
#include "engine/image/Palette.h"
#include "engine/style/Style.h"
#include "game/entity/CharacterFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/gui/character/WCharacter.h"
#include "game/gui/saveload/WSaveCharScreen.h"
#include "game/gui/screens/WQMScreen.h"
#include "game/gui/setup/WHostBoxes.h"
#include "game/net/Client.h"
#include "game/net/ListedGame.h"
#include "game/net/SessionScreens.h"
#include "game/world/MPlayerHeader.h"
#include "game/world/World.h"

namespace {

String multiText(const char* key) { return Language::interfaceTexts.Find(String(key)); }

/// The player's name as a player entry holds it.
String entryName(const String& name) { return name.length() > 31 ? name.substr(0, 31) : name; }

// Dims a colour evenly: full red by 0.15 becomes (0.15, 0, 0), the fill behind a selected running
// game.
ColorVector scaled(const ColorVector& colour, float factor) {
    return ColorVector(colour.r * factor, colour.g * factor, colour.b * factor);
}

}  // namespace

// ---- WGameItem -------------------------------------------------------------------------

WGameItem::WGameItem(const Network::Session& session, const EventCallback& onSelect, const EventCallback& onActivate)
    : WListItem(Point(0, kHeight), onSelect, onActivate),
      session_(session.clone()),
      lockImage_(imageFormatManager().getImage(String(kLockImage), true)),
      runningImage_(imageFormatManager().getImage(String(kRunningImage), true)) {}

WGameItem::~WGameItem() = default;

// The shift drops bit 0 and the mask drops bit 5 and above: a value of 0x25 becomes 0x12 after the
// shift and type 2 after the mask.
String WGameItem::gameTypeName() const {
    // Bits 1 to 4; gameTypeKey holds the index to the five known types.
    const auto type = static_cast<std::int32_t>((session_->userData[0] >> 1) & 0x0Fu);
    return Language::gameTexts.Find("name_" + gameTypeKey(type));
}

// A limit of 0 leaves out the slash: three players read "3/8" with a limit of 8 and just "3"
// without one. Two ints of up to 11 characters, the slash and the terminator need 24 of the 32
// bytes.
String WGameItem::playerCountText() const {
    char text[32];
    if (session_->maxPlayers != 0)
        std::snprintf(text, sizeof text, "%d/%d", static_cast<int>(session_->currentPlayers),
                      static_cast<int>(session_->maxPlayers));
    else
        std::snprintf(text, sizeof text, "%d", static_cast<int>(session_->currentPlayers));
    return String(text);
}

// Starts at 30 to clear the running and lock pictures, which draw puts at 0 and 10. shownName cuts
// the name to this box's width.
Rect WGameItem::nameBox() const { return Rect(30, 1, width(), 11); }

// Ends one pixel above the row's bottom, where draw puts the separator line.
Rect WGameItem::gameTypeBox() const { return Rect(40, 11, 220, height() - 1); }

Rect WGameItem::playerCountBox() const { return Rect(230, 11, 288, height() - 1); }

String WGameItem::shownName() const {
    // A host names its game freely, as long as the wire carries: cut where it leaves the row.
    const Style* style = this->style();
    return controls::fittedText(style != nullptr ? style->font_normal : nullptr, session_->name, nameBox().width());
}

// Paints back to front: selection fill, separator, pictures, then text. A running game's row is
// red, but once selected its text takes the selection colour like that of other rows.
void WGameItem::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    const std::int32_t w = width();
    const std::int32_t h = height();
    const ColorVector rowColour = running() ? ColorVector(1.0f, 0.0f, 0.0f) : style.color_consoleGreen;
    if (isSelected()) context.rect(Rect(0, 0, w, h), Style::toColor(scaled(rowColour, 0.15f)), 1, nullptr);
    context.rect(Rect(0, h - 1, w, h), Style::toColor(scaled(rowColour, 0.25f)), 1, nullptr);
    if (session_->passwordRequired && lockImage_) context.drawImage(lockImage_.get(), Point(10, 1), nullptr, nullptr);
    if (running() && runningImage_) {
        // The tint must be set before the picture is drawn. This branch is reached only for
        // running games, so the tint is red.
        if (Palette* palette = runningImage_->palette()) palette->setColorScale(rowColour);
        context.drawImage(runningImage_.get(), Point(0, 1), nullptr, nullptr);
    }
    const ColorVector& textColour = isSelected() ? style.color_consoleSelect : rowColour;
    // The name is a peer's text: drawn as plain characters, never as markup.
    style.drawText(context, style.font_normal, textColour, nameBox(), shownName(), Style::kLeft, false);
    style.drawText(context, style.font_normal, textColour, gameTypeBox(), gameTypeName(), Style::kLeft, false);
    style.drawText(context, style.font_normal, textColour, playerCountBox(), playerCountText(), Style::kLeft, false);
}

// ---- WMultiSetup -----------------------------------------------------------------------

WMultiSetup::Prompts& WMultiSetup::prompts() {
    static Prompts hooks;
    return hooks;
}

WMultiSetup::WMultiSetup(WWindow* parent, Client& client)
    : WPicture(parent, Point(0, 0), String(kBackground)), client_(client) {
    refreshTimer_.callback = EventCallback(this, &WMultiSetup::onRefreshTimer);
    if (parent != nullptr) onParentResized(Point(parent->width(), parent->height()));
    Options& options = Options::instance();
    new WQELLargeText(this, Rect(0, 0, 800, 51), multiText("multiplayerTitle"), 2);
    new WQELMediumText(this, Rect(40, 66, 180, 88), multiText("multiplayerEnterName"), 0);
    nameBox = new WQELEditBox(this, Rect(25, 99, 315, 120), options.playerName,
                              EventCallback(this, &WMultiSetup::onNameChanged));
    nameBox->setMaxLength(kNameLength);
    // Must be set before copyNameToClient, which reads it.
    playerName = options.playerName;
    copyNameToClient();
    if (Style* style = nameBox->style(); style != nullptr && style->font_consoleLarge != nullptr)
        nameBox->setFont(style->font_consoleLarge);
    // Set before the box is built from it and before the first connection, which both use this
    // value.
    address = options.lastIP;
    new WQELMediumText(this, Rect(390, 378, 565, 402), multiText("multiplayerOptionalIP"), 0);
    addressBox =
        new WQELEditBox(this, Rect(575, 384, 755, 398), address, EventCallback(this, &WMultiSetup::onAddressChanged));
    new WQELMediumText(this, Rect(392, 59, 532, 81), multiText("multiplayerServerList"), 0);
    new WQELText(this, Rect(401, 95, 621, 115), multiText("multiplayerTitleName"), 0);
    new WQELText(this, Rect(620, 95, 690, 115), multiText("multiplayerTitlePlayers"), 0);
    joinButton = new WQELButton(this, Point(540, 436), EventCallback(this, &WMultiSetup::onJoin),
                                multiText("multiplayerJoin"), WQELButton::kBig);
    // No row is selected yet. refreshSessions and onSessionSelected enable the button once the
    // selected game is not running.
    joinButton->setEnabled(false);
    hostButton = new WQELButton(this, Point(280, 436), EventCallback(this, &WMultiSetup::onHost),
                                multiText("multiplayerHost"), WQELButton::kBig);
    backButton = new WQELButton(this, Point(20, 436), EventCallback(this, &WMultiSetup::onBack),
                                multiText("genericGui_back"), WQELButton::kBig);
    createButton = new WQELButton(this, Point(180, 325), EventCallback(this, &WMultiSetup::onCreateCharacter),
                                  multiText("multiplayer_createChar"), WQELButton::kMedium);
    editButton = new WQELButton(this, Point(180, 357), EventCallback(this, &WMultiSetup::onEditCharacter),
                                multiText("multiplayer_editChar"), WQELButton::kMedium);
    refreshTimer_.start(kRefreshMs, true);
    sessionList = new WListBox(this, Rect(392, 114, 762, 339));
    sessionList->drawBackground = false;
    // Needed before the first refresh below, which returns at once while this is false.
    refreshEnabled = true;
    // The remembered address the box shows is the one searched, from the start.
    if (!address.empty()) reconnect(address);
    // Fills the list now instead of after the first timer interval.
    refreshSessions();
    dropQuartermasterStock();
}

// Clears up for every way the screen can go, not just Back. The timer is stopped because its
// callback points at this object.
WMultiSetup::~WMultiSetup() {
    dropQuartermasterStock();
    refreshTimer_.stop();
}

void WMultiSetup::onParentResized(const Point& parentSize) {
    // An 800 by 480 screen in a 1024 by 768 parent lands at (112, 144). A parent smaller than the
    // screen gives negative offsets, so the edges are cut evenly.
    moveTo(Point((parentSize.x - width()) / 2, (parentSize.y - height()) / 2));
}

void WMultiSetup::draw(DrawContext& context) {
    WPicture::draw(context);
    // Comes after the base class has drawn, or the background picture would cover the line.
    context.rect(Rect(400, 110, 775, 111), Style::toColor(controls::styleOf(*this).color_consoleGreen), 1, nullptr);
}

// The password and host boxes and the character screens all run through here, so a hook can answer
// for them without a modal loop.
std::int32_t WMultiSetup::runModal(WWindow* window) {
    const auto& hook = prompts().runModal;
    return hook ? hook(window) : window->execute();
}

// Hides this screen while the other one runs and hands on its answer.
std::int32_t WMultiSetup::runScreenOver(WWindow* screen) {
    setVisible(false);
    const std::int32_t answer = runModal(screen);
    setVisible(true);
    return answer;
}

void WMultiSetup::showError(const String& message) {
    // The earlier value is put back, not simply true: refreshSessions switches refreshing off
    // before its last error, and it must stay off after the box.
    const bool wasEnabled = refreshEnabled;
    refreshEnabled = false;
    const auto& hook = prompts().error;
    if (hook)
        hook(this, message);
    else
        qelErrorBox(this, message);
    refreshEnabled = wasEnabled;
}

void WMultiSetup::dropQuartermasterStock() {
    // The stock is a scratch container of the World: it must not reach a game.
    if (Entity* stock = liveEntity(WQMScreen::quartermasterStock)) stock->remove();
    // Cleared even when the entity is already gone, so the repeated calls from the constructor,
    // onJoin, onBack and the destructor do no harm.
    WQMScreen::quartermasterStock = EntityHandle();
}

// Only the client's copy is cut to 31 characters; playerName and the options keep the text as
// typed.
void WMultiSetup::copyNameToClient() { client_.ownPlayer.setName(entryName(playerName)); }

// Null without a list, without a selection or for another kind of item. The pointer holds only
// until the next refresh replaces the rows.
WGameItem* WMultiSetup::selectedRow() const {
    return sessionList != nullptr ? dynamic_cast<WGameItem*>(sessionList->getSelected()) : nullptr;
}

void WMultiSetup::showNoConnection(const String& failedAddress) {
    // The text is built and shown before the address is cleared, because failedAddress may refer
    // to the address member itself and would be emptied with it.
    String text = Language::errorText(String("net_noConnectIP"));
    text.replaceAll(String("<ip>"), failedAddress);
    showError(text);
    // The address is forgotten in the member, the options and the box together, so that the next
    // start does not try it again.
    address = String();
    Options::instance().lastIP = String();
    if (addressBox != nullptr) addressBox->setText(String());
}

// Tries the given address and, if that fails, tells the player and falls back to the empty one. An
// exception leaves this method only when connecting to the empty address fails, as there is
// nothing further to fall back to.
void WMultiSetup::reconnect(const String& to) {
    try {
        client_.connectDirectPlay(to);
        // Recorded only after the connection succeeded; onAddressChanged compares with it to
        // decide whether to try again.
        connectedAddress_ = to;
        return;
    } catch (const XRuntime&) {
        if (to.empty()) throw;
    }
    showNoConnection(to);
    // Cleared before the fallback, so it names no lost connection even if the next line throws.
    connectedAddress_ = String();
    client_.connectDirectPlay(String());
}

void WMultiSetup::onRefreshTimer(TimerTickEvent* event) {
    (void)event;
    refreshSessions();
}

// Works in three steps: get the sessions, with a way back from a lost connection, find the
// selected game among them, then replace all rows. A failed query with an address set drops that
// address and shows an empty list this time; with no address it reconnects once, and a second
// failure closes the screen.
void WMultiSetup::refreshSessions() {
    if (!refreshEnabled || sessionList == nullptr) return;
    std::vector<const Network::Session*> sessions;
    try {
        client_.getSessions(sessions);
    } catch (const XRuntime&) {
        sessions.clear();
        if (!address.empty()) {
            // Also empties address, so a failure at the next refresh goes to the other branch.
            showNoConnection(address);
            try {
                client_.connectDirectPlay(String());
            } catch (const XRuntime&) {
                // Shown at the next refresh, which takes the path below.
            }
        } else {
            try {
                client_.connectDirectPlay(String());
                client_.getSessions(sessions);
            } catch (const XRuntime&) {
                sessions.clear();
                // Switched off before the error box, which restores the value it finds; otherwise
                // the timer could start another refresh while the screen is closing.
                refreshEnabled = false;
                showError(String("net_disconnectedIP"));
                close(kCancel);
                return;
            }
        }
    }
    // Every refresh makes new row objects, so the selection is carried over by comparing sessions.
    // A selected game that moved from place 0 to place 2 gives 2; one that is no longer listed
    // leaves -1.
    std::int32_t keep = -1;
    if (const WGameItem* selected = selectedRow()) {
        for (std::size_t i = 0; i < sessions.size(); ++i) {
            if (sessions[i] != nullptr && sessions[i]->equals(selected->session())) {
                keep = static_cast<std::int32_t>(i);
                break;
            }
        }
    }
    std::vector<WListItem*> rows;
    rows.reserve(sessions.size());
    for (const Network::Session* session : sessions) {
        if (session == nullptr) continue;
        // The row clones the session, so it does not depend on the client's pointers after this
        // call.
        rows.push_back(new WGameItem(*session, EventCallback(this, &WMultiSetup::onSessionSelected),
                                     EventCallback(this, &WMultiSetup::onSessionActivated)));
    }
    // The old rows go here, so the selected one had to be compared before this.
    sessionList->setItems(rows);
    sessionList->selectIndex(keep, false);
    const WGameItem* now = selectedRow();
    if (now != nullptr && !now->running()) joinButton->setEnabled(true);
}

void WMultiSetup::onSessionSelected(Event* event) {
    (void)event;
    const WGameItem* row = selectedRow();
    if (row != nullptr && !row->running()) joinButton->setEnabled(true);
}

// Activating a row does not pass through the join button, so the test for a running game is
// repeated here.
void WMultiSetup::onSessionActivated(Event* event) {
    const WGameItem* row = selectedRow();
    if (row != nullptr && !row->running()) onJoin(event);
}

void WMultiSetup::onJoin(Event* event) {
    (void)event;
    const WGameItem* row = selectedRow();
    if (row == nullptr) return;
    // The row goes with the next refresh; the join works on its own copy.
    const std::unique_ptr<Network::Session> session(row->session().clone());
    String password;
    if (session->passwordRequired) {
        auto* box = new WPassBox(this);
        // A refresh while the box is open would rebuild the list behind the password question.
        refreshEnabled = false;
        const std::int32_t answer = runModal(box);
        refreshEnabled = true;
        // Cancelling the box leaves the screen and its list as they were.
        if (answer != kOk) return;
        password = box->passwordBox->getText();
        dropQuartermasterStock();
    }
    try {
        joinListedGame(client_, *session, password);
    } catch (const XRuntime& failure) {
        showError(failure.getMessage());
        // A failed join keeps the screen open, so the player can choose another game.
        return;
    }
    // The name must be in the client's player entry before sendPlayerSetup sends that entry.
    copyNameToClient();
    client_.sendPlayerSetup();
    tryClose(kOk);
}

void WMultiSetup::onHost(Event* event) {
    (void)event;
    // Proposes the player's name with a translated suffix; the player can change it in the box.
    const String defaultName = Options::instance().playerName + multiText("multiplayerHostNameAppend");
    auto* box = new WCreateServerBox(this, defaultName);
    refreshEnabled = false;
    const std::int32_t answer = runModal(box);
    refreshEnabled = true;
    if (answer != kOk) return;
    // The box's values are copied before hosting starts, so the call below does not depend on the
    // box.
    const String name = box->nameBox->getText();
    const String password = box->passwordBox->getText();
    const std::int32_t limit = box->maxClientsBox->getValue();
    try {
        // Recreates the World, so nothing made on this screen reaches the game.
        client_.hostNetworkGame(name, limit, password);
    } catch (const XRuntime& failure) {
        showError(failure.getMessage());
        // The failed server is let go before the client connects again to look for games. If that
        // fails too, the screen has nothing left to offer and closes.
        client_.setServer(nullptr);
        try {
            client_.connectDirectPlay(String());
        } catch (const XRuntime&) {
            close(kCancel);
        }
        return;
    }
    tryClose(kOk);
}

// Escape calls this with a null event, so the event must not be read.
void WMultiSetup::onBack(Event* event) {
    (void)event;
    dropQuartermasterStock();
    // The launch that ran this screen brings the title menu back.
    close(kCancel);
}

bool WMultiSetup::onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    if (key != controls::kEscapeKey) return WPicture::onKeyPress(key, character, modifiers);
    // Escape goes back as Back does; one that dropped a field's typed text does only that.
    if (!controls::escapeDroppedTypedText(*this)) onBack(nullptr);
    // Escape counts as handled in both cases, also when it only dropped typed text.
    return true;
}

void WMultiSetup::onNameChanged(TextChangedEvent* event) {
    (void)event;
    playerName = nameBox->getText();
    // Stored at every change, so the name proposed by onHost follows the edit.
    Options::instance().playerName = playerName;
    copyNameToClient();
}

void WMultiSetup::onAddressChanged(TextChangedEvent* event) {
    (void)event;
    const String typed = addressBox->getText();
    // An address shown but not connected (its connection failed) is tried
    // again by a Return on it, unchanged.
    if (typed == address && typed == connectedAddress_) return;
    // Stored before connecting: a failed reconnect clears the address in both places, and storing
    // it afterwards would bring the bad one back.
    address = typed;
    Options::instance().lastIP = address;
    try {
        reconnect(address);
    } catch (const XRuntime& failure) {
        // Reached only when the fallback to the empty address has failed too, since reconnect
        // reports a failed typed address itself.
        showError(failure.getMessage());
    }
}

void WMultiSetup::editLoop(EntityHandle character) {
    // Both screens are the display's size: on this smaller window the
    // quartermaster's Save and Back would fall outside it.
    WWindow* const screen = windowManager() != nullptr ? windowManager()->root() : parent();
    // Alternates between two screens. OK in the character window leads to the quartermaster, and
    // OK there ends the loop; any other answer from the quartermaster returns to the character
    // window, and any other answer from that one ends the loop as well.
    for (;;) {
        if (runScreenOver(new WCharacter(screen, character, static_cast<CharacterWindowFlags>(kEditFlags))) != kOk)
            break;
        if (runScreenOver(new WQMScreen(screen, character)) == kOk) break;
    }
    // The quartermaster saved the character file the game loads; the
    // scratch actor itself must not stay in the World.
    if (Entity* scratch = liveEntity(character)) scratch->remove();
    // Carries out the removal now, so the scratch actor does not linger as a pending deletion.
    if (theWorld != nullptr) theWorld->flushDeletedEntities();
}

void WMultiSetup::onCreateCharacter(Event* event) {
    (void)event;
    Actor* actor = Actor::createRegistered();
    if (actor == nullptr) return;
    // The handle is kept instead of the pointer, because the actor may be gone by the time a modal
    // screen returns; liveEntity tells.
    const EntityHandle character = actor->getHandle();
    actor->refreshDerivedState();
    actor->setSprite(String());
    WWindow* root = windowManager() != nullptr ? windowManager()->root() : parent();
    if (runScreenOver(new WCharacter(root, character, static_cast<CharacterWindowFlags>(kCreateFlags))) != kOk) {
        // A cancelled creation never reaches editLoop, so its clean-up is repeated here.
        if (Entity* scratch = liveEntity(character)) scratch->remove();
        if (theWorld != nullptr) theWorld->flushDeletedEntities();
        return;
    }
    // The new character now goes through the same loop as a loaded one, starting with the
    // character window under the edit flags.
    editLoop(character);
}

void WMultiSetup::onEditCharacter(Event* event) {
    (void)event;
    // On the root: the list is 600 tall, and centred on this 480-tall screen its title would lie off the top.
    WWindow* root = windowManager() != nullptr ? windowManager()->root() : parent();
    auto* list = new WSaveCharScreen(root, EntityHandle(), false);
    if (runScreenOver(list) != kOk) return;
    // The path is read from the list after its modal loop, so the list object must still exist
    // here.
    const EntityHandle character = loadCharacterFile(list->path, 0);
    // A handle without a live entity means the file gave no usable character; there is nothing to
    // remove then.
    if (liveEntity(character) == nullptr) {
        showError(String("char_invalid"));
        return;
    }
    editLoop(character);
}

// Takes a function and not a window, so the root is looked up each time the screen is opened.
// Without a root the caller gets kCancel, as if the player had gone back; otherwise it waits for
// the screen's own answer.
void registerMultiSetupScreen(std::function<WWindow*()> root) {
    clientScreenFactories().multiSetup = [root = std::move(root)](Client& client) -> std::int32_t {
        WWindow* parent = root ? root() : nullptr;
        if (parent == nullptr) return WMultiSetup::kCancel;
        return (new WMultiSetup(parent, client))->execute();
    };
}
