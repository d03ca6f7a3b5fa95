// What the client does with each message of the server, chat lines and the
// character changes that travel as data blocks of command frames. Every
// message comes from the network: its size is checked against its own
// counts before a byte of it is read.

#include <cmath>

#include "common/FrontEndState.h"
#include "common/Language.h"
#include "common/Options.h"
#include "common/WQELMessageBox.h"
#include "common/colours/PlayerColours.h"
#include "engine/exception/Exception.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WWindowManager.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/core/CharacterDelta.h"
#include "game/entity/Entity.h"
#include "game/net/Client.h"
#include "game/net/GameMessages.h"
#include "game/net/NetInternal.h"
#include "game/net/SessionScreens.h"
#include "game/net/WireBytes.h"
#include "game/world/World.h"
#include "game/world/WorldLog.h"
#include "game/world/WorldTriggerHooks.h"

namespace {

// Reads the type at the head of a server message and passes the message to its handler, which
// parses it, updates the client's session state and then tells the screen. Version brings the id
// by which a later GameInfo finds this client's own entry, and StartSeed sets joined, without
// which Start has no effect. Data blocks of command frames take a second path through
// applyFrameBlock and change the World instead of the session. The send methods here change
// nothing locally; they build a message and hand it to send.
constexpr const char* kClientReceiveSource = "game/net/client-receive";
using netinternal::kPlayerListWindow;

/// The first window that hears of the session, or null.
ClientWindow* screenOf(const Client& client) { return client.findClientWindow(); }

}  // namespace

// The type is the first four bytes, so a shorter message cannot be sorted and is ignored. Handlers
// get the message whole, type included, and an unknown type passes without a warning.
void Client::receiveMessage(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId) {
    if (data == nullptr || size < 4) return;
    switch (wire::getI32(data)) {
        case gamemessages::Frame:
            queueFrame(data, size);
            break;
        case gamemessages::ChecksumFrame:
            queueChecksumFrame(data, size);
            break;
        case gamemessages::Version:
            receiveVersion(data, size);
            break;
        case gamemessages::GameInfo:
            receiveGameSettings(data, size);
            break;
        case gamemessages::Kicked:
            receiveKicked();
            break;
        case gamemessages::StartSeed:
            receiveStartSeed(data, size);
            break;
        case gamemessages::SetupStrings:
            receiveSetupStrings(data, size);
            break;
        case gamemessages::Start:
            receiveStart();
            break;
        case gamemessages::OutOfSync:
            receiveOutOfSync(data, size);
            break;
        // The three chat types share one handler, which looks at the type again to choose how the
        // line is shown.
        case gamemessages::ChatDirect:
        case gamemessages::ChatTeam:
        case gamemessages::ChatAll:
            receiveChat(data, size);
            break;
        default:
            break;
    }
}

void Client::receiveVersion(const std::uint8_t* data, std::uint32_t size) {
    std::int32_t id = 0;
    std::int32_t protocol = 0;
    if (!gamemessages::parseVersion(data, size, id, protocol)) {
        reportWarning(kClientReceiveSource, 60, "Version message of %u bytes dropped", static_cast<unsigned>(size));
        return;
    }
    // The id is kept in two places, and both are set before the protocol is compared.
    // receiveGameSettings recognises this client's entry in the player list by the one in
    // ownPlayer.
    playerinfo::setPlayerId(ownPlayer, id);
    ownPlayerId = id;
    if (protocol == gamemessages::kProtocolVersion) {
        sendPlayerSetup();
        return;
    }
    showError(Exception(String("net_incorrectVersion")));
    // closeResult is set ahead of close(), so the cancel is already in place when closing begins.
    // The other refusals in this handler family keep the same order.
    closeResult = StandInScreen::kCancel;
    close();
}

// A message that does not parse is dropped and the connection stays, while settings with a bad
// float end the session. Both checks come before the first assignment, so in either case
// missionPath, settings and players keep their old values.
void Client::receiveGameSettings(const std::uint8_t* data, std::uint32_t size) {
    gamemessages::GameInfoMessage message;
    if (!gamemessages::parseGameInfo(data, size, message)) {
        reportWarning(kClientReceiveSource, 100, "GameInfo message of %u bytes dropped", static_cast<unsigned>(size));
        return;
    }
    const GameSettings received = GameSettings::fromBytes(message.settings);
    if (const char* field = received.badFloatField()) {
        reportWarning(kClientReceiveSource, 105, "GameInfo refused: the setting %s is out of range", field);
        detachNetwork();
        showError(Exception(String("net_badSettings")));
        closeResult = StandInScreen::kCancel;
        close();
        return;
    }
    missionPath = message.missionPath;
    settings = received;
    // The lock binds a client that joined somebody else's game; one that holds the server itself
    // passes. With the lock on, violence level 0 is accepted and level 1 already ends the session.
    if (Options::instance().violenceLocked && server == nullptr && settings.violenceLevel > 0) {
        detachNetwork();
        showError(Exception(String("net_tooViolent")));
        closeResult = StandInScreen::kCancel;
        close();
        return;
    }
    // A player whose connection the server let go after the start is held by
    // the computer from now on: every machine's log names it.
    if (joined && !started) {
        // This must run before players is cleared, because a departure shows only against the old
        // list: the transport id was set and is now 0. Going from 7 to 0 is reported; at the next
        // message the old entry holds 0 too, so the same player is not reported again.
        for (const PlayerInfo& entry : message.players) {
            const PlayerInfo* before = findPlayerById(playerinfo::playerId(entry));
            if (before == nullptr || playerinfo::transportId(*before) == 0 || playerinfo::transportId(entry) != 0)
                continue;
            worldLog("Player %d(%s) left before the game started", static_cast<int>(playerinfo::playerId(entry)),
                     entry.nameText().c_str());
            if (ClientWindow* screen = screenOf(*this)) screen->onPlayerLeft(playerinfo::playerId(entry));
        }
    }
    players.clear();
    // A count the bytes do not hold leaves the list empty (the parser gives no players).
    for (const PlayerInfo& entry : message.players) {
        if (playerinfo::playerId(entry) == playerinfo::playerId(ownPlayer)) {
            // The name stays as typed even when the server made it unique.
            const std::array<char, PlayerInfo::kNameBytes> typed = ownPlayer.name;
            // The server's entry replaces the whole of ownPlayer, with the typed name put back
            // afterwards. The copy that goes into players keeps the server's name, so the two may
            // differ.
            ownPlayer = entry;
            ownPlayer.name = typed;
        }
        players.push_back(entry);
    }
    // The screen is told after settings, ownPlayer and players are filled, so what it reads from
    // the client in this call is the new state.
    if (ClientWindow* screen = screenOf(*this)) screen->onGameInfo(message.readyReset);
    recording.recordGameInfo(data, size);
    // Each GameInfo before the StartSeed message overwrites this value; once joined is set, it
    // stays as the last of them left it.
    if (!joined) serverStartingAtJoin = message.starting ? 1 : 0;
}

void Client::receiveKicked() {
    detachNetwork();
    showError(Exception(String("net_kicked")));
    closeResult = StandInScreen::kCancel;
    close();
}

void Client::receiveStartSeed(const std::uint8_t* data, std::uint32_t size) {
    std::int32_t seed = 0;
    if (!gamemessages::parseTypeAndValue(data, size, gamemessages::StartSeed, seed)) {
        reportWarning(kClientReceiveSource, 160, "StartSeed message of %u bytes dropped", static_cast<unsigned>(size));
        return;
    }
    // The seed travels in the first field of the settings, so a GameInfo handled after this
    // replaces it along with the rest of them.
    settings.firstField = seed;
    joined = true;
    // Whatever of the last game arrived after its end names its ticks and
    // entities; what a load gave back is this game's own.
    if (!ordersRestored_) forgetLastGameOrders();
    // The mark serves one start. readOrdersInFlight sets it after a load; left standing, it would
    // let this game's orders survive into the next one.
    ordersRestored_ = false;
    if (ClientWindow* screen = screenOf(*this)) screen->onGameStarting();
    // A new game starts: a replay holds one game only.
    if (!replayMode) recording.clearFrames();
    recordingStopped = false;
    recordingFull = false;
    // The record is emptied above before the seed is added, so the seed belongs to the new game.
    // In a replay the frames are kept, since they are what is being played.
    recording.recordStartSeed(data, size);
}

void Client::receiveStart() {
    // A Start that comes before the StartSeed message is ignored.
    if (!joined) return;
    // The player list shown while the others were loading goes.
    if (!localGame && gameWindow_ != nullptr) gameWindow_->showPlayerList(false);
    // From here on sendRightClickOnTab sends its clicks, and receiveGameSettings no longer reports
    // players as having left before the start.
    started = true;
}

void Client::receiveOutOfSync(const std::uint8_t* data, std::uint32_t size) {
    std::int32_t id = 0;
    if (!gamemessages::parseTypeAndValue(data, size, gamemessages::OutOfSync, id)) {
        reportWarning(kClientReceiveSource, 200, "OutOfSync message of %u bytes dropped", static_cast<unsigned>(size));
        return;
    }
    PlayerInfo* entry = findPlayerById(id);
    // An id that is not in the list, or an entry already marked, ends here. The mark is set before
    // the text is shown, so a repeated message does not announce the same player twice.
    if (entry == nullptr || playerinfo::outOfSync(*entry) != 0) return;
    playerinfo::outOfSync(*entry) = 1;
    String text;
    if (id == playerinfo::playerId(ownPlayer)) {
        text = Language::interfaceTexts.lookup(String("my_out_of_sync"));
    } else {
        text = Language::interfaceTexts.lookup(String("out_of_sync"));
        // The text is shown as markup, so the name is quoted; otherwise tags typed into a name
        // would take effect.
        text.replaceAll(String("<player>"), quoteMarkup(entry->nameText()));
    }
    // A messageBox hook, when set, takes the place of both the warning and the window below.
    if (messageBox) {
        messageBox(text);
        return;
    }
    reportWarning(kClientReceiveSource, 210, "%s", text.c_str());
    // The player at the screen learns why the game goes on without them; the game does not wait on the box.
    WWindow* root = frontEndState().guiRoot;
    // The box is made only if the front end's root window belongs to this client's own window
    // manager; otherwise the warning above is all that remains.
    if (windowManager != nullptr && root != nullptr && root->windowManager() == windowManager)
        createQELMessageBox(root, text, qelbox::kOk);
}

// ---- Chat ---------------------------------------------------------------------------

void Client::sendChat(const String& text, std::uint16_t recipient, EntityHandle speaker) {
    gamemessages::ChatMessage chat;
    // Recipient 0 means everybody, and another value makes it a team message. ChatDirect is not
    // sent from here.
    chat.type = recipient == 0 ? gamemessages::ChatAll : gamemessages::ChatTeam;
    chat.recipient = recipient;
    chat.sender = 0;
    chat.speaker = speaker;
    chat.text.assign(text.c_str(), text.length());
    const gamemessages::Bytes message = gamemessages::chat(chat);
    send(message.data(), static_cast<std::uint32_t>(message.size()), true);
}

void Client::receiveChat(const std::uint8_t* data, std::uint32_t size) {
    gamemessages::ChatMessage chat;
    if (!gamemessages::parseChat(data, size, chat)) {
        reportWarning(kClientReceiveSource, 300, "chat message of %u bytes dropped", static_cast<unsigned>(size));
        return;
    }
    String text(chat.text.data(), static_cast<std::uint32_t>(chat.text.size()));
    // A peer's text must not end the plain run it is shown in.
    text.replaceAll(String("<p->"), String("<\tp->"));
    // With no screen the text is lost altogether: it does not reach chatLog either, which
    // showChatLine fills further down.
    ClientWindow* screen = screenOf(*this);
    if (screen == nullptr) return;
    if (chat.speaker.index != 0 && theWorld != nullptr) {
        const Entity* speaker = theWorld->lookup(chat.speaker);
        // Only the sender's own entities speak for it: any other becomes a plain line.
        const std::int32_t side = speaker != nullptr ? speaker->playerIndex : -1;
        // The index is checked from both ends before it is used, as a missing entity gives -1. An
        // entity with playerIndex 2 speaks only if players[2] carries the network id named as the
        // sender.
        const bool sendersOwn =
            side >= 0 && static_cast<std::size_t>(side) < theWorld->players.size() &&
            static_cast<std::int32_t>(theWorld->players[static_cast<std::size_t>(side)].info.networkId) == chat.sender;
        if (speaker != nullptr && speaker != theWorld->getNullEntity() && sendersOwn) {
            screen->onEntityChatMessage(chat.sender, chat.speaker, text);
            return;
        }
    }
    // Recipient 0 is shown as a line to everybody whatever the type. A direct message with another
    // recipient matches neither branch and shows nothing.
    if (chat.type == gamemessages::ChatAll || chat.recipient == 0) {
        showChatLine(chat.sender, text, false);
    } else if (chat.type == gamemessages::ChatTeam) {
        showChatLine(chat.sender, text, true);
    }
}

// Packs the colour as alpha, red, green, blue from the top byte down, with alpha fixed at 255. For
// example 1.0, 0.5, 0.0 gives 255, 127 (127.5 cut off) and 0, which is 0xFFFF7F00.
std::uint32_t Client::colourWord(float r, float g, float b) {
    const auto channel = [](float c) {
        const float scaled = std::trunc(c * 255.0f);
        // Written as a negated comparison so that a NaN also gives 0; with a plain "<= 0" it would
        // slip through to the cast, whose result is then undefined. The cap in the next line keeps
        // a large value out of the neighbouring channel.
        if (!(scaled > 0.0f)) return 0u;
        return scaled > 255.0f ? 255u : static_cast<std::uint32_t>(scaled);
    };
    return (255u << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

ColorVector Client::chatColour(const ColorVector& colour) {
    ColorVector shown = colour;
    // A colour whose length is under 0.5 is lifted by 0.3 in each channel. Blue at 0.4 becomes
    // 0.3, 0.3, 0.7, while full blue has length 1 and stays. No channel can pass 0.8 this way, so
    // no cap is needed.
    if (std::sqrt(shown.r * shown.r + shown.g * shown.g + shown.b * shown.b) < 0.5f) {
        shown.r += 0.3f;
        shown.g += 0.3f;
        shown.b += 0.3f;
    }
    return shown;
}

void Client::showChatLine(std::int32_t playerId, const String& text, bool team) {
    // The text goes into a plain run as it is. The caller must already have broken up a closing
    // tag inside it, as receiveChat does.
    String body("<p+>");
    body += text;
    body += "<p->";
    String line;
    // An id that is not in the list does not lose the message: the line is then the body alone,
    // without name or colours.
    if (const PlayerInfo* player = findPlayerById(playerId)) {
        // The mask keeps the colour index within 0 to 15, so 17 picks colour 1.
        const ColorVector colour = chatColour(playerColours(player->colourIndex & 15).color);
        const ColorVector& select = consoleSelectColour;
        const ColorVector& green = consoleGreenColour;
        const String prefix = team ? Language::interfaceTexts.lookup(String("chatWindow_team")) : String();
        // The name is the peer's own text: quoted, it shows as typed.
        line.format("\n<col:%d>\x7f<col:%d>%s%s:<col:%d> ", static_cast<int>(colourWord(colour.r, colour.g, colour.b)),
                    static_cast<int>(colourWord(select.r, select.g, select.b)), prefix.c_str(),
                    quoteMarkup(player->nameText()).c_str(), static_cast<int>(colourWord(green.r, green.g, green.b)));
    }
    line += body;
    chatLog += line;
    chatLog += "\n";
    // The screen gets both forms, the bare body and the full line with its name, and can choose
    // which to show.
    if (ClientWindow* screen = screenOf(*this)) screen->onChatMessage(playerId, body, line, team);
}

// ---- Character changes ----------------------------------------------------------------

void Client::sendCharacter(CharacterDelta& delta, EntityHandle character) {
    // A delta without changes sends nothing.
    if (delta.changes.empty()) return;
    Ref<StringFile> memory = makeRef<StringFile>();
    {
        // The inner scope ends the stream before the memory file's text is read.
        BOStream out(true, memory.get());
        if (!delta.write(out)) return;
    }
    const String& text = memory->text();
    // The bytes are taken by length and not as a C string, since the written delta is binary and
    // may contain zeros.
    const gamemessages::Bytes bytes(reinterpret_cast<const std::uint8_t*>(text.c_str()),
                                    reinterpret_cast<const std::uint8_t*>(text.c_str()) + text.length());
    const gamemessages::Bytes message = gamemessages::characterData(character.index, bytes);
    send(message.data(), static_cast<std::uint32_t>(message.size()), true);
}

void Client::applyFrameBlock(const CommandFrame::Block& block) {
    // A block too short to hold a type counts as type 0, so its missing bytes are not read.
    const std::uint32_t type = block.size() >= 4 ? wire::getU32(block.data()) : 0;
    if (type == gamemessages::CharacterData) {
        applyCharacterDelta(block);
    } else if (type == gamemessages::GameSettingsBlock) {
        // The size must match exactly, because the copy below fills the fixed array from whatever
        // follows the type.
        if (block.size() != 4 + GameSettings::kByteSize) {
            reportWarning(kClientReceiveSource, 450, "game settings block of %u bytes dropped",
                          static_cast<unsigned>(block.size()));
            return;
        }
        GameSettings::Bytes bytes;
        std::copy(block.begin() + 4, block.end(), bytes.begin());
        // This local hides the client's own settings member: the block changes the World's
        // settings and leaves the client's as they were.
        const GameSettings settings = GameSettings::fromBytes(bytes);
        if (const char* field = settings.badFloatField()) {
            reportWarning(kClientReceiveSource, 455, "game settings block refused: the setting %s is out of range",
                          field);
            return;
        }
        if (theWorld == nullptr) return;
        theWorld->gameSettings = settings;
        // The overrides work on the World's copy and so must follow the assignment, which would
        // otherwise wipe them out.
        theWorld->gameSettings.applySinglePlayerOverrides();
    } else if (type == gamemessages::RightClickOnTabBlock) {
        EntityHandle member;
        if (!gamemessages::parseRightClickOnTabBlock(block.data(), block.size(), member)) {
            reportWarning(kClientReceiveSource, 468, "tab click block of %u bytes dropped",
                          static_cast<unsigned>(block.size()));
            return;
        }
        // A member gone by the tick has no tab to have been clicked.
        if (theWorld == nullptr || theWorld->slotOf(member) == nullptr || member.index == 0) return;
        worldTriggerHooks().fireRightClickOnTabEvent(theWorld->triggers, member);
    } else if (type == gamemessages::SelectionBlock) {
        applySelection(block);
    } else if (type == gamemessages::SpeechPartnerBlock) {
        applySpeechPartner(block);
    } else if (type == gamemessages::GamesWonBlock) {
        applyGamesWon(block);
    } else {
        reportWarning(kClientReceiveSource, 460, "frame data block of type %u skipped", static_cast<unsigned>(type));
    }
}

void Client::sendRightClickOnTab(EntityHandle member) {
    // A replay runs only what it recorded.
    if (!started || replayMode || member.isNull()) return;
    // The event is not fired here. applyFrameBlock fires it when the click comes back as a block
    // of a frame, so the trigger runs from frame data like the other changes.
    const gamemessages::Bytes message = gamemessages::rightClickOnTabBlock(member);
    send(message.data(), static_cast<std::uint32_t>(message.size()), true);
}

void Client::applySelection(const CommandFrame::Block& block) {
    std::vector<gamemessages::SelectionEntry> entries;
    if (!gamemessages::parseSelectionBlock(block.data(), block.size(), entries)) {
        reportWarning(kClientReceiveSource, 465, "selection block of %u bytes dropped",
                      static_cast<unsigned>(block.size()));
        return;
    }
    if (theWorld == nullptr) return;
    for (const gamemessages::SelectionEntry& entry : entries) {
        // A member gone since the click keeps nothing.
        Entity* unit = entry.member.index != 0 ? theWorld->lookup(entry.member) : nullptr;
        // A lookup may yield null or the World's null entity, and both mean the member is gone, as
        // does the deleted mark. Such an entry is passed over and the rest still apply.
        if (unit != nullptr && unit != theWorld->getNullEntity() && !unit->deleted) unit->tickSelected = entry.selected;
    }
}

void Client::applySpeechPartner(const CommandFrame::Block& block) {
    std::int32_t player = -1;
    EntityHandle partner;
    if (!gamemessages::parseSpeechPartnerBlock(block.data(), block.size(), player, partner)) {
        reportWarning(kClientReceiveSource, 467, "speech partner block of %u bytes dropped",
                      static_cast<unsigned>(block.size()));
        return;
    }
    // The cast also covers a negative player: -1 becomes a huge number and fails the same
    // comparison.
    if (theWorld == nullptr || static_cast<std::size_t>(player) >= theWorld->players.size()) return;
    theWorld->players[static_cast<std::size_t>(player)].speechPartner = partner;
}

void Client::applyGamesWon(const CommandFrame::Block& block) {
    std::vector<gamemessages::GamesWonEntry> entries;
    // The entries are parsed together before the first is carried over, so a block that fails to
    // parse changes nothing.
    if (!gamemessages::parseGamesWonBlock(block.data(), block.size(), entries)) {
        reportWarning(kClientReceiveSource, 469, "games won block of %u bytes dropped",
                      static_cast<unsigned>(block.size()));
        return;
    }
    if (theWorld == nullptr) return;
    for (const gamemessages::GamesWonEntry& entry : entries) theWorld->carryGamesWon(entry.playerId, entry.games);
}

// The block holds the type in bytes 0 to 3, the entity index in 4 and 5, the length in 6 to 9 and
// the delta from byte 10. A delta of 20 bytes therefore needs a block of exactly 30.
void Client::applyCharacterDelta(const CommandFrame::Block& block) {
    if (block.size() < 10) {
        reportWarning(kClientReceiveSource, 430, "character delta block of %u bytes dropped",
                      static_cast<unsigned>(block.size()));
        return;
    }
    const std::uint32_t length = wire::getU32(block.data() + 6);
    // The largest delta accepted is 1000 bytes.
    if (length >= 1001) {
        reportWarning(kClientReceiveSource, 440, "Excessive size in char delta net msg");
        return;
    }
    // The length is the sender's word: it must also be what the block holds.
    if (std::uint64_t{10} + length != block.size()) {
        reportWarning(kClientReceiveSource, 445, "character delta block of %u bytes does not hold its %u",
                      static_cast<unsigned>(block.size()), static_cast<unsigned>(length));
        return;
    }
    CharacterDelta delta;
    {
        Ref<RamFile> file = makeRef<RamFile>();
        file->openReadOnly(block.data() + 10, static_cast<std::int32_t>(length));
        BIStream in(true, file.get());
        // The delta is read to its end before the entity is looked up, so a failed read leaves the
        // character untouched.
        if (!delta.read(in)) return;
    }
    if (theWorld == nullptr) return;
    const std::uint16_t index = wire::getU16(block.data() + 4);
    const std::vector<EntityTableSlot>& table = theWorld->table();
    // An index beyond the table falls back to slot 0, which is refused two lines down. Slot 0 is
    // still read before that test, so the table must have at least one slot.
    const std::size_t slot = index < table.size() ? index : 0;
    Entity* entity = table[slot].entity;
    if (slot == 0 || entity == nullptr || entity == theWorld->getNullEntity()) return;
    entity->checkCharacterDelta(delta, 3);
}
