/*
 * Runs the client side of a lockstep game: orders go out in batches, come back inside numbered
 * command frames, and are applied to the world at the tick each frame names. tick() polls the
 * session first and then hands this client to the world's frame. The queue methods only fill
 * commandQueue_ or a pending block; isTickReady() sends those and decides whether a tick may run,
 * and executeFrame() applies the frame of that tick. Checksums of the world's state are kept on
 * both sides and compared by tick, so that a drift between machines is reported once per game.
 */
#include "game/net/Client.h"

#include <algorithm>

#include "common/CommandLine.h"
#include "common/Language.h"
#include "engine/display/Display.h"
#include "engine/exception/Exception.h"
#include "engine/file/ChecksumFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/BmpFormat.h"
#include "engine/network/DPNetwork.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BOStream.h"
#include "engine/time/Clock.h"
#include "game/entity/Entity.h"
#include "game/net/GameMessages.h"
#include "game/net/SessionScreens.h"
#include "game/net/WireBytes.h"
#include "game/world/World.h"
#include "game/world/WorldLog.h"

namespace {

// Source name passed with the numbered warnings about damaged packets.
constexpr const char* kClientSource = "game/net/client";

// Starting point of the command builders: fields a builder doesn't set keep the defaults of
// NetCommand.
NetCommand withOpcode(std::uint8_t opcode) {
    NetCommand command;
    command.opcode = opcode;
    return command;
}

}  // namespace

// Registers the window in the client's list, from which the destructor takes it out again. Either
// side may die first: a dying client sets client_ to null in the windows still listed.
ClientWindow::ClientWindow(Client& client) : client_(&client) { client_->windows_.push_back(this); }

ClientWindow::~ClientWindow() {
    // A null client_ means the client went first and its list no longer exists.
    if (client_ != nullptr) std::erase(client_->windows_, this);
}

Client::Client() {
    // Games between machines go over the transport of the local network.
    directPlayTransport = [] { return Ref<Network>(DPTCPNetwork::create()); };
    // The recording is loaded once, here; tick() plays it only if it has content and the path is
    // still set.
    const String& playback = startState().playInputPath;
    if (!playback.empty()) recordedInput.load(playback);
}

Client::~Client() {
    // The session is shut down while the windows are still attached; only afterwards do they lose
    // their pointer to this client.
    shutdownSession();
    for (ClientWindow* window : windows_) window->client_ = nullptr;
}

// ---- Lockstep -------------------------------------------------------------------

void Client::tick() {
    // Messages are handled before the world runs, so a frame that arrives now can already serve
    // this call's ticks. The world pointer is tested only after the poll.
    pollSession();
    checkViewSettled();
    if (theWorld != nullptr) {
        // Input is recorded under the tick count the world has before its frame, the same count
        // that playTick() gets below, so both refer to the same moment.
        if (startState().recordInput && windowManager != nullptr)
            recordedInput.recordTick(*windowManager, theWorld->tickCount);
        if (!recordedInput.empty() && !startState().playInputPath.empty()) {
            // Played input must meet the ticks it was recorded on.
            singleStep = true;
            if (windowManager != nullptr) recordedInput.playTick(*windowManager, theWorld->tickCount);
        }
    }
    // The stand-in's timers fire in the frame, before its ticks, as the real
    // window's do from the time manager.
    if (gameRecord_ != nullptr) gameRecord_->runDueTimers();
    // An installed clock replaces the system time here; the timeout for silent players in
    // pollSession() stays on the system time.
    if (theWorld != nullptr) theWorld->frame(clock ? clock() : currentTimeMs(), *this, server);
    if (screenshotEachFrame) writeReplayScreenshot();
    // Told here, not while the message is read: the box may run frames of its own.
    if (squadRefused) {
        // Cleared before the box opens: if the box runs frames of its own, a nested tick() must
        // not show the same error again.
        squadRefused = false;
        showError(Exception(String(gamemessages::kSquadRefused)));
    }
}

// Saves the current screen as a numbered bitmap. It gives up silently when the display, the world,
// the screen image or the file is not to be had, so a failed picture doesn't stop the game.
void Client::writeReplayScreenshot() {
    if (display == nullptr || theWorld == nullptr) return;
    Image* screen = display->getScreenImage();
    if (screen == nullptr) return;
    const String folder("screenshots/replay");
    // Folders are made one level at a time.
    for (const char* level : {"screenshots", "screenshots/replay"}) {
        if (!fileManager().exists(String(level))) fileManager().makeFolder(String(level));
    }
    String path;
    // The number is padded to four digits but not cut: frame 37 gives replay0037.bmp, frame 12345
    // gives replay12345.bmp.
    path.format("%s/replay%04d.bmp", folder.c_str(), static_cast<int>(theWorld->frameCount));
    Ref<File> file = fileManager().openRef(path, 2);
    if (!file) return;
    BOStream out(true, file.get());
    // The file is committed only after a complete write without a stream error.
    if (writeBmpImage(*screen, out) > 0 && !out.failed()) file->commit();
}

// Puts the tick counters back to the start of a game and drops everything queued for the last one.
void Client::resetSession() {
    departedPlayers.clear();
    // With 1 here, tick 0 runs without a frame and tick 1 is the first that has to wait for one.
    nextFrameTick = 1;
    lastSendTick = 0;
    forgetLastGameOrders();
}

// Frames and checksums are matched by tick number alone, so leftovers of an earlier game would be
// taken for those of the next. Clearing outOfSyncReported lets the next game report a mismatch of
// its own.
void Client::forgetLastGameOrders() {
    frames_.clear();
    receivedChecksums.clear();
    localChecksums.clear();
    outOfSyncReported = false;
    ordersRestored_ = false;
    commandQueue_.clear();
    pendingSelection_.clear();
    pendingSpeechPartner_.clear();
}

// Serves the server first, when this process runs one, and then the client's own connection.
void Client::pollSession() {
    if (server != nullptr) {
        server->poll();
        // A local game has nobody else to wait for. The others wait in wall
        // time: a headless run's game clock races ahead of it.
        if (!localGame) server->dropSilentPlayers(currentTimeMs());
    }
    poll();
}

// Searches the whole queue, not just its front, so a frame is found even when others arrived ahead
// of it.
bool Client::hasFrameFor(std::int32_t tick) const {
    return std::any_of(frames_.begin(), frames_.end(), [tick](const CommandFrame& f) { return f.tick() == tick; });
}

// Tells whether the world may run its current tick. It is more than a query: it also sends waiting
// orders, compares checksums and drops stale frames. executeFrame() calls it again for the same
// tick, which is harmless because sent orders leave their queues and lastSendTick has moved on.
bool Client::isTickReady() {
    if (!started) return false;
    const std::int32_t now = theWorld != nullptr ? theWorld->tickCount : 0;
    const bool waiting = !commandQueue_.empty() || !pendingSelection_.empty() || !pendingSpeechPartner_.empty();
    // Spaces the batches at least three ticks apart: after a send at tick 10, ticks 11 and 12 hold
    // orders back and tick 13 sends them. After a reset the first batch can go at tick 3.
    if (waiting && lastSendTick + 2 < now) {
        sendCommands();
        lastSendTick = now;
    }
    if (!receivedChecksums.empty() && !localChecksums.empty()) compareChecksums();
    // A frame of a tick already run (a second one for a tick, a resend) can
    // never run: dropping it keeps a misbehaving server from growing the queue.
    while (!frames_.empty() && frames_.front().tick() < now) frames_.pop_front();
    // A single queued frame is the normal case and counts as no backlog; two or more are reported,
    // except in a replay.
    framesWaiting = frames_.size() >= 2 && !replayMode ? static_cast<std::int32_t>(frames_.size()) : 0;
    // Ticks between two frames need no orders. If the frame of tick 10 names 13 as the next, ticks
    // 11 and 12 run freely and 13 waits for its frame.
    if (now < nextFrameTick) return true;
    if (frames_.empty() || theWorld == nullptr) return false;
    // A replay watches; it has no player of its own in the World.
    if (!replayMode && theWorld->findPlayerByNetworkId(ownPlayerId) == nullptr) return false;
    return hasFrameFor(now);
}

// Applies the frame of the current tick: commands first, then blocks, then the next frame tick and
// the random seed. False means that no frame was applied, which is also the normal result for a
// tick between two frames.
bool Client::executeFrame() {
    if (!isTickReady() || theWorld == nullptr) return false;
    const std::int32_t now = theWorld->tickCount;
    // The state the tick starts from, before any frame's commands.
    if ((static_cast<std::int64_t>(now) - 1) % kChecksumInterval == 0) recordChecksums(now);
    const auto found =
        std::find_if(frames_.begin(), frames_.end(), [now](const CommandFrame& f) { return f.tick() == now; });
    if (found == frames_.end()) return false;
    // The frame is moved out and its queue entry erased before any command runs, so the loop below
    // works on its own copy whatever happens to the queue.
    CommandFrame frame = std::move(*found);
    frames_.erase(found);
    // A negative checksum tick means the frame carries none. Otherwise its single value is queued
    // like a checksum message, and isTickReady() compares it on a later call.
    if (frame.checksumTick() >= 0) {
        receivedChecksums.push_back(ChecksumRecord{frame.checksumTick(), {frame.checksumValue()}});
        while (receivedChecksums.size() > kMaxChecksumRecords) receivedChecksums.pop_front();
    }
    for (std::uint32_t i = 0; i < frame.count(); ++i) {
        const NetCommand command = frame.command(i);
        const std::vector<EntityTableSlot>& table = theWorld->table();
        // The actor index comes from the network. One beyond the table becomes 0, and index 0 is
        // then either a leave by id or skipped.
        const std::uint32_t index = command.actor < table.size() ? command.actor : 0;
        // A leave without a member names its player by id (one who watched).
        if (index == 0 && command.opcode == NetCommand::PlayerLeft && command.flag(0)) {
            playerLeft(static_cast<std::int32_t>(command.value()));
            continue;
        }
        // Index 0 is the null entity: its player index 0 would name the scenery's player.
        if (index == 0) continue;
        if (command.opcode == NetCommand::PlayerLeft) {
            // The leaving player is found through the entity's owner; the range check skips owners
            // that are not in the player list.
            const std::int32_t player = table[index].entity->playerIndex;
            if (player >= 0 && static_cast<std::size_t>(player) < theWorld->players.size())
                playerLeft(playerinfo::playerId(theWorld->players[static_cast<std::size_t>(player)].info));
            continue;
        }
        table[index].entity->executeCommand(command);
    }
    for (const CommandFrame::Block& block : frame.blocks()) applyFrameBlock(block);
    // Until this tick isTickReady() lets the world run without a frame.
    nextFrameTick = frame.nextTick();
    // The seed comes with the frame, so each machine goes on from the same random state.
    theWorld->baseSeed = frame.seed();
    // Latched: once the world has stopped the recording, this function never turns it on again.
    if (theWorld->recordingStopped) recordingStopped = true;
    // A long game's replay ends where a replay may end: the game goes on
    // unrecorded and memory stays bounded.
    const std::int32_t tick = frame.tick();
    if (!recordingStopped && !recordingFull && !recording.add(std::move(frame))) {
        recordingFull = true;
        worldLog("Replay full: recording stopped at tick %d (a replay holds %u frames, %u MB)", static_cast<int>(tick),
                 Recording::kMaxFrames, static_cast<unsigned>(Recording::kMaxFrameBytes >> 20));
    }
    return true;
}

// Removes the player from the world and tells the open client window, even if the id is not in the
// player list. The chat line and the entry in departedPlayers need the name, so they come only
// with the first match in that list.
void Client::playerLeft(std::int32_t playerId) {
    if (theWorld != nullptr) theWorld->removeNetworkPlayer(playerId);
    if (ClientWindow* screen = findClientWindow()) screen->onPlayerLeft(playerId);
    for (const PlayerInfo& player : players) {
        if (playerinfo::playerId(player) != playerId) continue;
        departedPlayers.push_back(player.nameText());
        String line = player.nameText();
        line += "\n";
        line += Language::interfaceTexts.lookup(String("net_playerLeft"));
        showChatLine(playerId, line, false);
        return;
    }
}

// ---- Messages ---------------------------------------------------------------------

void Client::queueFrame(const std::uint8_t* packet, std::uint32_t size) {
    CommandFrame frame;
    if (!frame.setFromPacket(packet, size)) {
        // A peer must not be able to end the program: a damaged frame ends the session only.
        reportWarning(kClientSource, 22, "Invalid number of commands passed");
        sessionLost();
        return;
    }
    frames_.push_back(std::move(frame));
}

// Ends the session but not the program. The frames are dropped and the network is detached before
// the error box opens, so nothing of the lost session can still be run or received if the box runs
// frames of its own.
void Client::sessionLost() {
    lostSessionKey = String(gamemessages::kLostSession);
    frames_.clear();
    detachNetwork();
    showError(Exception(lostSessionKey));
    if (gameWindow_ != nullptr)
        gameWindow_->closeGame(StandInScreen::kCancel);
    else
        close();
}

// ---- Checksums ---------------------------------------------------------------------

void Client::queueChecksumFrame(const std::uint8_t* packet, std::uint32_t size) {
    ChecksumRecord record;
    // Unlike a damaged command frame, a damaged checksum frame is only dropped: lockstep can go on
    // without the comparison.
    if (!gamemessages::parseChecksumFrame(packet, size, record.tick, record.checksums)) {
        reportWarning(kClientSource, 23, "Invalid checksum frame");
        return;
    }
    receivedChecksums.push_back(std::move(record));
    // A peer must not make the list grow without bound.
    while (receivedChecksums.size() > kMaxChecksumRecords) receivedChecksums.pop_front();
}

// Computes one checksum per entity table slot from the state the entity writes for
// synchronisation. Without a world the record has its tick and no values.
ChecksumRecord Client::makeChecksumRecord(std::int32_t tick) {
    ChecksumRecord record;
    record.tick = tick;
    if (theWorld == nullptr) return record;
    const std::vector<EntityTableSlot>& table = theWorld->table();
    record.checksums.reserve(table.size());
    for (const EntityTableSlot& slot : table) {
        if (slot.entity == nullptr || slot.entity == theWorld->getNullEntity()) {
            // Empty slots still add a 0, so the position in the list stays equal to the slot
            // number, which compareChecksums() relies on to name the entity.
            record.checksums.push_back(0);
            continue;
        }
        Ref<ChecksumFile> sum = makeRef<ChecksumFile>(0);
        {
            BOStream out(true, sum.get());
            slot.entity->writeSyncState(out);
        }
        record.checksums.push_back(static_cast<std::int32_t>(sum->checksum()));
    }
    return record;
}

// Reduces a record to one value by summing its slot checksums in order. A record that already has
// a single value is returned as it is, so reduced values are not summed a second time.
std::int32_t Client::wholeStateValue(const ChecksumRecord& record) {
    if (record.checksums.size() == 1) return record.checksums.front();
    Ref<ChecksumFile> sum = makeRef<ChecksumFile>(0);
    {
        BOStream out(true, sum.get());
        for (const std::int32_t value : record.checksums) out.writeInt(value);
    }
    return static_cast<std::int32_t>(sum->checksum());
}

void Client::recordChecksums(std::int32_t tick) {
    ChecksumRecord record = makeChecksumRecord(tick);
    // When this process runs the server, its state is what the others compare with. The net check
    // options send each slot's value, so that a mismatch can be traced to an entity; otherwise one
    // value for the whole state is enough.
    if (server != nullptr) {
        const StartState& options = startState();
        if (options.netCheck || options.netCheckFull) {
            server->sendChecksumFrame(record.checksums, tick);
        } else {
            server->sendChecksumFrame({wholeStateValue(record)}, tick);
        }
    }
    // The full record is kept even if only the reduced value was sent; it can be reduced later but
    // not expanded again. The oldest records go first when the list is full.
    localChecksums.push_back(std::move(record));
    while (localChecksums.size() > kMaxChecksumRecords) localChecksums.pop_front();
}

// Compares the first received record that has a local one of the same tick, then returns. Records
// without a partner are passed over, since the local world may not have reached their tick yet.
void Client::compareChecksums() {
    const bool announce = startState().netCheck || startState().netCheckFull;
    for (const ChecksumRecord& received : receivedChecksums) {
        const ChecksumRecord* local = nullptr;
        for (const ChecksumRecord& record : localChecksums) {
            if (record.tick == received.tick) local = &record;
        }
        if (local == nullptr) continue;

        // A header request stands for the whole record.
        const std::vector<std::int32_t> mine =
            received.checksums.size() == 1 ? std::vector<std::int32_t>{wholeStateValue(*local)} : local->checksums;
        bool differ = false;
        if (mine.size() == received.checksums.size()) {
            for (std::size_t i = 0; i < mine.size(); ++i) {
                if (mine[i] == received.checksums[i]) continue;
                // Without the announce options the mismatch is only noted; with them each
                // differing element is named in the game.
                differ = true;
                if (!announce || theWorld == nullptr) continue;
                String name;
                // Element 0 is the null entity's slot, or the value of the whole state in a
                // reduced record, so it gets no name.
                if (i != 0) {
                    const Entity* entity = theWorld->lookup(theWorld->handleOfSlot(i));
                    if (entity != nullptr && entity != theWorld->getNullEntity()) name = entity->displayName;
                }
                String text;
                text.format("Checksum frame %d: mismatched checksum for element %d(%s)",
                            static_cast<int>(received.tick), static_cast<int>(i), name.c_str());
                theWorld->announce(text, 0);
            }
        } else {
            differ = true;
            if (announce && theWorld != nullptr) theWorld->announce(String("Checksum frames differ in length!"), 0);
        }
        // One report per game is enough: after the first mismatch later ones usually follow from
        // it.
        if (differ && !outOfSyncReported) {
            sendOutOfSync();
            outOfSyncReported = true;
        }
        // The tick is copied because the erase destroys the record it comes from, and the return
        // below is needed because the loop can't continue over the changed list. Older records go
        // too: comparing tick 201 also discards an unmatched 101.
        const std::int32_t tick = received.tick;
        std::erase_if(receivedChecksums, [tick](const ChecksumRecord& r) { return r.tick <= tick; });
        std::erase_if(localChecksums, [tick](const ChecksumRecord& r) { return r.tick <= tick; });
        return;
    }
}

void Client::sendOutOfSync() {
    const std::vector<std::uint8_t> message = gamemessages::typeAndValue(gamemessages::OutOfSync, ownPlayerId);
    send(message.data(), static_cast<std::uint32_t>(message.size()), true);
}

// ---- Outgoing commands ---------------------------------------------------------------

bool Client::queueCommand(EntityHandle actor, NetCommand command) {
    // A replay runs only the recording's commands.
    if (!started || replayMode) return false;
    // Only the slot index of the actor travels; executeFrame() looks it up in the table of its own
    // world. A true result means queued, not carried out.
    command.actor = actor.index;
    commandQueue_.push_back(command);
    return true;
}

// Sends the queue in batches of at most kMaxCommands, in the order the orders were given. If the
// limit were 100, 250 commands would go as 100, 100 and 50. The selection and the speech partner
// follow the commands, and whatever was sent is cleared.
void Client::sendCommands() {
    std::size_t sent = 0;
    while (sent < commandQueue_.size()) {
        const std::size_t n = std::min<std::size_t>(commandQueue_.size() - sent, CommandFrame::kMaxCommands);
        const std::vector<std::uint8_t> message =
            gamemessages::commandBatch(commandQueue_.data() + sent, static_cast<std::uint16_t>(n));
        send(message.data(), static_cast<std::uint32_t>(message.size()), true);
        sent += n;
    }
    commandQueue_.clear();
    for (std::vector<std::uint8_t>* block : {&pendingSelection_, &pendingSpeechPartner_}) {
        if (!block->empty()) send(block->data(), static_cast<std::uint32_t>(block->size()), true);
        block->clear();
    }
}

bool Client::queueSpeechPartner(const Player& player, EntityHandle partner) {
    if (!started || replayMode || theWorld == nullptr) return false;
    const std::vector<Player>& players = theWorld->players;
    // The player is found by address, so it must be an element of the world's own list; an equal
    // copy is refused. Its position there is what goes out.
    const auto at = std::find_if(players.begin(), players.end(), [&](const Player& p) { return &p == &player; });
    if (at == players.end()) return false;
    // A newer choice replaces one not sent yet, so only the latest reaches the server.
    pendingSpeechPartner_ = gamemessages::speechPartnerBlock(static_cast<std::int32_t>(at - players.begin()), partner);
    return true;
}

bool Client::queueSelection(const Player& player) {
    // A replay runs only the recording's selections.
    if (!started || replayMode) return false;
    // The whole squad is sent, each member with a flag for whether it is marked. Members that no
    // longer exist are left out, and an empty result still replaces the pending selection.
    std::vector<gamemessages::SelectionEntry> entries;
    for (EntityHandle member : player.squad) {
        const Entity* unit = theWorld != nullptr && member.index != 0 ? theWorld->lookup(member) : nullptr;
        if (unit == nullptr || unit == theWorld->getNullEntity() || unit->deleted) continue;
        entries.push_back({member, (unit->mapFlags & MapObject::kMarked) != 0});
    }
    pendingSelection_ = gamemessages::selectionBlock(entries);
    return true;
}

// ---- Builders --------------------------------------------------------------------------

bool Client::queueSimpleCommand(EntityHandle actor, std::uint8_t opcode) {
    // For orders that need nothing but an actor.
    return queueCommand(actor, withOpcode(opcode));
}

// Shared builder for orders made of an item and a number. What the number means, such as a count,
// a slot or a mode, depends on the opcode.
bool Client::queueItemValueCommand(EntityHandle actor, EntityHandle secondary, std::uint32_t value,
                                   std::uint8_t opcode) {
    NetCommand command = withOpcode(opcode);
    command.secondary = secondary;
    command.setFlagsValue(value);
    return queueCommand(actor, command);
}

bool Client::queueMoveTo(EntityHandle actor, const Vector3& position, std::uint16_t modifiers) {
    NetCommand command = withOpcode(NetCommand::MoveTo);
    command.position = position;
    // Bits 11, 3 and 6 of the modifiers become the three flags, in that order; other bits are
    // ignored. For example, 0x0808 sets the first two and leaves the third clear.
    command.setFlagsValue(0, (modifiers & (1u << 11)) != 0, (modifiers & (1u << 3)) != 0, (modifiers & (1u << 6)) != 0);
    return queueCommand(actor, command);
}

bool Client::queueAttack(EntityHandle actor, EntityHandle target, bool flagA, std::uint32_t value, bool flagB) {
    NetCommand command = withOpcode(NetCommand::Attack);
    command.target = target;
    // The number and both flags are packed by one call, so they have to be set together.
    command.setFlagsValue(value, flagA, flagB);
    return queueCommand(actor, command);
}

bool Client::queueUseEntity(EntityHandle actor, EntityHandle entity, std::uint32_t value, bool flag) {
    NetCommand command = withOpcode(NetCommand::UseEntity);
    // The used entity goes into secondary, not target; queueUseItemOn() below fills both, with the
    // item in secondary.
    command.secondary = entity;
    command.setFlagsValue(value, flag);
    return queueCommand(actor, command);
}

bool Client::queueUseItemOn(EntityHandle actor, EntityHandle item, EntityHandle target, bool flag) {
    NetCommand command = withOpcode(NetCommand::UseItemOn);
    command.secondary = item;
    command.target = target;
    command.setFlagsValue(0, flag);
    return queueCommand(actor, command);
}

bool Client::queueDropItem(EntityHandle actor, EntityHandle item, std::uint32_t count) {
    // A drop of nothing is refused here and never reaches the network.
    if (count == 0) return false;
    return queueItemValueCommand(actor, item, count, NetCommand::DropItem);
}

bool Client::queueEquipItem(EntityHandle actor, EntityHandle item, std::uint32_t slot) {
    return queueItemValueCommand(actor, item, slot, NetCommand::EquipItem);
}

bool Client::queueUnequipItem(EntityHandle actor, EntityHandle item) {
    return queueItemValueCommand(actor, item, 0, NetCommand::UnequipItem);
}

bool Client::queueSetActiveHand(EntityHandle actor, std::uint32_t hand) {
    // No item is involved, so an empty handle fills the secondary field; the sentry orders below
    // do the same.
    return queueItemValueCommand(actor, EntityHandle(), hand, NetCommand::SetActiveHand);
}

bool Client::queueCycleWeaponMode(EntityHandle actor, EntityHandle weapon, bool flag) {
    NetCommand command = withOpcode(NetCommand::CycleWeaponMode);
    command.secondary = weapon;
    command.setFlagsValue(0, flag);
    return queueCommand(actor, command);
}

bool Client::queueSetSentryMode(EntityHandle actor, std::uint32_t mode) {
    return queueItemValueCommand(actor, EntityHandle(), mode, NetCommand::SetSentryMode);
}

bool Client::queueSetSentryAccuracy(EntityHandle actor, std::uint32_t value) {
    return queueItemValueCommand(actor, EntityHandle(), value, NetCommand::SetSentryAccuracy);
}

bool Client::queueSetSentryLocation(EntityHandle actor, std::uint32_t value) {
    return queueItemValueCommand(actor, EntityHandle(), value, NetCommand::SetSentryLocation);
}

bool Client::queueAttackPosition(EntityHandle actor, const Vector3& position, bool flag) {
    NetCommand command = withOpcode(NetCommand::AttackPosition);
    command.position = position;
    command.setFlagsValue(0, flag);
    return queueCommand(actor, command);
}

bool Client::queueReload(EntityHandle actor, EntityHandle weapon) {
    return queueItemValueCommand(actor, weapon, 0, NetCommand::Reload);
}

// Shared by give, take, transfer and steal, which differ only in the opcode. The other party is
// the target, the item is secondary, and a count of 0 is refused.
bool Client::queueItemCount(std::uint8_t opcode, EntityHandle actor, EntityHandle target, EntityHandle item,
                            std::uint32_t count) {
    if (count == 0) return false;
    NetCommand command = withOpcode(opcode);
    command.target = target;
    command.secondary = item;
    command.setFlagsValue(count);
    return queueCommand(actor, command);
}

bool Client::queueGiveItemTo(EntityHandle actor, EntityHandle target, EntityHandle item, std::uint32_t count) {
    return queueItemCount(NetCommand::GiveItem, actor, target, item, count);
}

bool Client::queueTakeItemFrom(EntityHandle actor, EntityHandle target, EntityHandle item, std::uint32_t count) {
    return queueItemCount(NetCommand::TakeItem, actor, target, item, count);
}

bool Client::queueTransferItemWith(EntityHandle actor, EntityHandle target, EntityHandle item, std::uint32_t count) {
    return queueItemCount(NetCommand::TransferItem, actor, target, item, count);
}

bool Client::queueStealItem(EntityHandle actor, EntityHandle target, EntityHandle item, std::uint32_t count) {
    return queueItemCount(NetCommand::StealItem, actor, target, item, count);
}

bool Client::queueTakeAllFrom(EntityHandle actor, EntityHandle target) {
    // Checked here as well as in queueCommand(), because the inventory test below needs a running
    // world.
    if (!started || theWorld == nullptr) return false;
    Entity* container = target.resolve();
    // An empty container saves a useless order. This reflects the moment of queuing only; the
    // content may change before the command's frame runs.
    if (container->getInventory(false).empty()) return false;
    NetCommand command = withOpcode(NetCommand::TakeAll);
    command.target = target;
    return queueCommand(actor, command);
}

bool Client::queueUseSkillOn(EntityHandle actor, EntityHandle target, std::uint32_t skill, bool flag) {
    NetCommand command = withOpcode(NetCommand::UseSkillOn);
    command.target = target;
    // The skill number travels in the value field beside the flag.
    command.setFlagsValue(skill, flag);
    return queueCommand(actor, command);
}

bool Client::queueTalkTo(EntityHandle actor, EntityHandle target, bool flag) {
    NetCommand command = withOpcode(NetCommand::TalkTo);
    command.target = target;
    command.setFlagsValue(0, flag);
    return queueCommand(actor, command);
}

bool Client::queueSetTrapTimer(EntityHandle trap, EntityHandle actor, std::uint32_t seconds) {
    // The parameters come trap first, but the actor gives the order and the trap travels as its
    // secondary entity. The counter order below swaps them in the same way.
    return queueItemValueCommand(actor, trap, seconds, NetCommand::SetTrapTimer);
}

bool Client::queueSetTrapCounter(EntityHandle trap, EntityHandle actor, std::uint32_t count) {
    return queueItemValueCommand(actor, trap, count, NetCommand::SetTrapCounter);
}

bool Client::queueSetTargetedShot(EntityHandle actor, EntityHandle weapon, std::uint32_t value) {
    // Only the low eight bits are kept: 300 would be sent as 44.
    return queueItemValueCommand(actor, weapon, value & 0xFFu, NetCommand::SetTargetedShot);
}

bool Client::queueOverwatch(EntityHandle actor) {
    return queueItemValueCommand(actor, EntityHandle(), 0, NetCommand::Overwatch);
}

bool Client::queueDisembark(EntityHandle actor, const Vector3& position) {
    NetCommand command = withOpcode(NetCommand::Disembark);
    // The position is the only extra field; flags and value keep their defaults.
    command.position = position;
    return queueCommand(actor, command);
}
