/*
 * Turns messages into byte vectors and back. Builders write the type word first, then the fields
 * in a fixed order that the matching parser reads in the same order, so the two must change
 * together. Parsers check the type, mostly through openAs, and weigh counts against the bytes left
 * before they reserve or loop. Parsers that fill a list empty it first, yet a refused message can
 * leave outputs partly written, so a caller may use them only after true. Nothing is kept between
 * calls, so they need no order.
 */
#include "game/net/GameMessages.h"

#include <algorithm>

#include "game/net/WireBytes.h"

namespace gamemessages {

namespace {

/// A reader past the type word, when the message has the type.
bool openAs(wire::Reader& in, Type type) { return in.i32() == type && in.ok(); }

}  // namespace

// Answers 0 for null or short data, and no Type has the value 0, so a caller can switch on the
// result without a separate size check.
std::int32_t typeOf(const std::uint8_t* data, std::size_t size) {
    return data != nullptr && size >= 4 ? wire::getI32(data) : 0;
}

// The size is 6 bytes (type and count) plus 27 per command, so two commands make a 60-byte
// message.
Bytes commandBatch(const NetCommand* commands, std::uint16_t n) {
    wire::Writer out(6 + NetCommand::kSize * n);
    out.i32(CommandBatch).u16(n);
    for (std::uint16_t i = 0; i < n; ++i) {
        const NetCommand::Bytes bytes = commands[i].toBytes();
        out.raw(bytes.data(), bytes.size());
    }
    // The bytes are a member of a local object, which a return would copy; the explicit move hands
    // the buffer over instead. The other Writer-based builders do the same.
    return std::move(out.bytes);
}

bool parseCommandBatch(const std::uint8_t* data, std::size_t size, std::vector<NetCommand>& commands) {
    commands.clear();
    wire::Reader in(data, size);
    if (!openAs(in, CommandBatch)) return false;
    const std::uint16_t n = in.u16();
    // The product is taken in 64 bits, and the whole command area is claimed in one step. The loop
    // below can then index it without checking each command.
    const std::uint8_t* area = in.bytes(std::uint64_t{NetCommand::kSize} * n);
    // Bytes after the last command refuse the message as surely as missing ones, so the count and
    // the size must agree exactly.
    if (area == nullptr || in.left() != 0) return false;
    commands.reserve(n);
    for (std::uint16_t i = 0; i < n; ++i) commands.push_back(NetCommand::fromBytes(area + NetCommand::kSize * i));
    return true;
}

Bytes checksumFrame(std::int32_t tick, const std::vector<std::int32_t>& checksums) {
    wire::Writer out(12 + 4 * checksums.size());
    out.i32(ChecksumFrame).i32(tick).i32(static_cast<std::int32_t>(checksums.size()));
    for (const std::int32_t c : checksums) out.i32(c);
    return std::move(out.bytes);
}

// Needs the type, the tick, a count and exactly 4 bytes per checksum. Three checksums make 12 + 12
// = 24 bytes.
bool parseChecksumFrame(const std::uint8_t* data, std::size_t size, std::int32_t& tick,
                        std::vector<std::int32_t>& checksums) {
    checksums.clear();
    wire::Reader in(data, size);
    if (!openAs(in, ChecksumFrame)) return false;
    tick = in.i32();
    const std::int32_t n = in.i32();
    // The negative test comes before the cast to unsigned. The 64-bit product matters too: a count
    // of 0x40000000 times 4 would wrap to 0 in 32 bits and match an empty rest. Because this runs
    // before reserve, a false count can't ask for a huge allocation.
    if (!in.ok() || n < 0 || std::uint64_t{4} * static_cast<std::uint32_t>(n) != in.left()) return false;
    checksums.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) checksums.push_back(in.i32());
    return in.ok();
}

Bytes characterData(std::uint16_t entityIndex, const Bytes& delta) {
    wire::Writer out(10 + delta.size());
    out.i32(CharacterData)
        .u16(entityIndex)
        .i32(static_cast<std::int32_t>(delta.size()))
        .raw(delta.data(), delta.size());
    return std::move(out.bytes);
}

// The length field must equal the bytes left, so a message holds one delta and nothing after it.
// The entity index is handed on unjudged; whether such an entity exists is for the caller to
// check.
bool parseCharacterData(const std::uint8_t* data, std::size_t size, std::uint16_t& entityIndex, Bytes& delta) {
    delta.clear();
    wire::Reader in(data, size);
    if (!openAs(in, CharacterData)) return false;
    entityIndex = in.u16();
    const std::int32_t length = in.i32();
    if (!in.ok() || length < 0 || static_cast<std::uint64_t>(length) != in.left()) return false;
    const std::uint8_t* bytes = in.bytes(static_cast<std::uint64_t>(length));
    delta.assign(bytes, bytes + length);
    return true;
}

Bytes playerSetup(const PlayerInfo& info) {
    Bytes out(4 + playerinfo::kSize);
    wire::putI32(out.data(), PlayerSetup);
    playerinfo::write(info, out.data() + 4);
    return out;
}

// The size test comes before the read, so playerinfo::read gets a full record, and info keeps its
// old value when the message is refused.
bool parsePlayerSetup(const std::uint8_t* data, std::size_t size, PlayerInfo& info) {
    wire::Reader in(data, size);
    if (!openAs(in, PlayerSetup) || in.left() != playerinfo::kSize) return false;
    info = playerinfo::read(in.bytes(playerinfo::kSize));
    return true;
}

Bytes version(std::int32_t playerId) {
    wire::Writer out(16);
    out.i32(Version).i32(playerId).i32(kProtocolVersion).i32(1);
    return std::move(out.bytes);
}

// Wants exactly three int32 after the type but hands out only the first two. The protocol number
// isn't compared with kProtocolVersion here, so true means well formed, not compatible.
bool parseVersion(const std::uint8_t* data, std::size_t size, std::int32_t& playerId, std::int32_t& protocol) {
    wire::Reader in(data, size);
    if (!openAs(in, Version) || in.left() != 12) return false;
    playerId = in.i32();
    protocol = in.i32();
    return true;
}

// The fixed part is 4 type + 88 settings + 260 path + 2 flag bytes + 4 player count = 358 bytes,
// which is kGameInfoHeaderBytes; the player records follow it.
Bytes gameInfo(const GameInfoMessage& message) {
    wire::Writer out(kGameInfoHeaderBytes + playerinfo::kSize * message.players.size());
    out.i32(GameInfo).raw(message.settings.data(), message.settings.size());
    std::array<std::uint8_t, kMissionPathBytes> path{};
    // A path is cut to 259 bytes so that the zero-filled field always ends in at least one zero.
    const std::size_t length = std::min<std::size_t>(message.missionPath.length(), kMissionPathBytes - 1);
    std::copy(message.missionPath.c_str(), message.missionPath.c_str() + length, path.begin());
    out.raw(path.data(), path.size());
    out.u8(message.readyReset ? 1 : 0).u8(message.starting ? 1 : 0);
    out.i32(static_cast<std::int32_t>(message.players.size()));
    for (const PlayerInfo& player : message.players) {
        std::array<std::uint8_t, playerinfo::kSize> bytes{};
        playerinfo::write(player, bytes.data());
        out.raw(bytes.data(), bytes.size());
    }
    return std::move(out.bytes);
}

bool parseGameInfo(const std::uint8_t* data, std::size_t size, GameInfoMessage& message) {
    message = GameInfoMessage();
    wire::Reader in(data, size);
    // The type word is already read, so 354 of the 358 fixed bytes must remain. This one test
    // covers the unchecked reads down to the player count.
    if (!openAs(in, GameInfo) || in.left() < kGameInfoHeaderBytes - 4) return false;
    const std::uint8_t* settings = in.bytes(kGameSettingsBytes);
    std::copy(settings, settings + kGameSettingsBytes, message.settings.begin());
    const std::uint8_t* path = in.bytes(kMissionPathBytes);
    // The search stops before the field's last byte. A field with no zero in it gives a path of
    // 259 bytes rather than a read into the flags.
    const std::uint8_t* end = std::find(path, path + kMissionPathBytes - 1, std::uint8_t{0});
    message.missionPath = String(reinterpret_cast<const char*>(path), static_cast<std::uint32_t>(end - path));
    message.readyReset = in.u8() != 0;
    message.starting = in.u8() != 0;
    const std::int32_t n = in.i32();
    // Only too few bytes drop the players here; bytes beyond the counted records are tolerated,
    // unlike in the parsers that demand an exact size.
    if (n < 0 || std::uint64_t{playerinfo::kSize} * static_cast<std::uint32_t>(n) > in.left()) return true;
    message.players.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) message.players.push_back(playerinfo::read(in.bytes(playerinfo::kSize)));
    return true;
}

Bytes typeOnly(Type type) {
    wire::Writer out(4);
    out.i32(type);
    return std::move(out.bytes);
}

Bytes typeAndValue(Type type, std::int32_t value) {
    wire::Writer out(8);
    out.i32(type).i32(value);
    return std::move(out.bytes);
}

// The caller names the type it expects, since several messages share this layout. Value is written
// only when both the type and the 8-byte size fit.
bool parseTypeAndValue(const std::uint8_t* data, std::size_t size, Type type, std::int32_t& value) {
    wire::Reader in(data, size);
    if (!openAs(in, type) || in.left() != 4) return false;
    value = in.i32();
    return true;
}

Bytes setupStrings(const std::vector<Bytes>& strings) {
    wire::Writer out;
    out.i32(SetupStrings).i32(static_cast<std::int32_t>(strings.size()));
    for (const Bytes& s : strings) out.i32(static_cast<std::int32_t>(s.size())).raw(s.data(), s.size());
    return std::move(out.bytes);
}

// Reads a count, then that many strings, each an int32 length and its bytes. A failure part way
// leaves the strings read so far in the list.
bool parseSetupStrings(const std::uint8_t* data, std::size_t size, std::vector<Bytes>& strings) {
    strings.clear();
    wire::Reader in(data, size);
    if (!openAs(in, SetupStrings)) return false;
    const std::int32_t k = in.i32();
    // Every string takes at least its 4-byte length.
    if (!in.ok() || k < 0 || std::uint64_t{4} * static_cast<std::uint32_t>(k) > in.left()) return false;
    for (std::int32_t i = 0; i < k; ++i) {
        const std::int32_t length = in.i32();
        if (!in.ok() || length < 0) return false;
        const std::uint8_t* bytes = in.bytes(static_cast<std::uint64_t>(length));
        // A length beyond the end of the message yields null, which has to be caught before the
        // pointer is used to build the string.
        if (bytes == nullptr) return false;
        strings.emplace_back(bytes, bytes + length);
    }
    return in.left() == 0;
}

// Expects the data without its type word: the first int32 skipped here is the player identifier. A
// message from playerSetupString is therefore checked from its fifth byte on. Blob contents aren't
// looked at, only their lengths.
bool isWellFormedSetupString(const std::uint8_t* data, std::size_t size) {
    wire::Reader in(data, size);
    in.i32();
    const std::int32_t m = in.i32();
    if (!in.ok() || m < 0 || std::uint64_t{4} * static_cast<std::uint32_t>(m) > in.left()) return false;
    for (std::int32_t i = 0; i < m; ++i) {
        const std::int32_t length = in.i32();
        if (!in.ok() || length < 0 || in.bytes(static_cast<std::uint64_t>(length)) == nullptr) return false;
    }
    return in.left() == 0;
}

// Shares the SetupStrings type with setupStrings but has the player identifier before the count,
// so parseSetupStrings doesn't fit this layout.
Bytes playerSetupString(std::int32_t playerId, const std::vector<Bytes>& blobs) {
    wire::Writer out;
    out.i32(SetupStrings).i32(playerId).i32(static_cast<std::int32_t>(blobs.size()));
    for (const Bytes& blob : blobs) out.i32(static_cast<std::int32_t>(blob.size())).raw(blob.data(), blob.size());
    return std::move(out.bytes);
}

// The kind takes byte 0, the length bytes 1 to 4, and the contents start at byte 5; three bytes of
// contents give a blob of 8.
Bytes characterBlob(std::uint8_t kind, const char* bytes, std::size_t length) {
    Bytes blob(5 + length);
    blob[0] = kind;
    wire::putU32(blob.data() + 1, static_cast<std::uint32_t>(length));
    std::copy(bytes, bytes + length, blob.begin() + 5);
    return blob;
}

Bytes chat(const ChatMessage& message) {
    // The length travels as a u16, so longer text is cut to 65535 bytes; without the cut the field
    // would wrap and disagree with the bytes sent.
    const std::size_t length = std::min<std::size_t>(message.text.size(), 0xFFFF);
    wire::Writer out(kChatHeaderBytes + length);
    out.i32(message.type).i32(message.sender).u16(message.recipient).u16(static_cast<std::uint16_t>(length));
    out.u16(message.speaker.serial).u16(message.speaker.index).raw(message.text.data(), length);
    return std::move(out.bytes);
}

// Three types share this layout, so the type is tested as a range instead of through openAs. That
// relies on the chat types staying consecutive in the enum.
bool parseChat(const std::uint8_t* data, std::size_t size, ChatMessage& message) {
    wire::Reader in(data, size);
    message.type = in.i32();
    if (!in.ok() || message.type < ChatDirect || message.type > ChatAll) return false;
    message.sender = in.i32();
    message.recipient = in.u16();
    const std::uint16_t length = in.u16();
    message.speaker.serial = in.u16();
    message.speaker.index = in.u16();
    if (!in.ok() || in.left() != length) return false;
    const std::uint8_t* text = in.bytes(length);
    message.text.assign(reinterpret_cast<const char*>(text), length);
    return true;
}

// The handle goes index first, then serial, the reverse of the order in chat and NetCommand.
// Swapping them would still parse but name another entity.
Bytes rightClickOnTabBlock(EntityHandle member) {
    Bytes block(8);
    wire::putU32(block.data(), static_cast<std::uint32_t>(RightClickOnTabBlock));
    wire::putU16(block.data() + 4, member.index);
    wire::putU16(block.data() + 6, member.serial);
    return block;
}

bool parseRightClickOnTabBlock(const std::uint8_t* data, std::size_t size, EntityHandle& member) {
    if (data == nullptr || size != 8 || typeOf(data, size) != RightClickOnTabBlock) return false;
    member.index = wire::getU16(data + 4);
    member.serial = wire::getU16(data + 6);
    return true;
}

// Entries past the first 256 are left out, which keeps the block within what parseGamesWonBlock
// accepts.
Bytes gamesWonBlock(const std::vector<GamesWonEntry>& entries) {
    const std::size_t n = std::min(entries.size(), kMaxGamesWonEntries);
    wire::Writer out(6 + 8 * n);
    out.i32(GamesWonBlock).u16(static_cast<std::uint16_t>(n));
    for (std::size_t i = 0; i < n; ++i) out.i32(entries[i].playerId).i32(entries[i].games);
    return std::move(out.bytes);
}

bool parseGamesWonBlock(const std::uint8_t* data, std::size_t size, std::vector<GamesWonEntry>& entries) {
    entries.clear();
    wire::Reader in(data, size);
    if (!openAs(in, GamesWonBlock)) return false;
    const std::uint16_t n = in.u16();
    if (!in.ok() || n > kMaxGamesWonEntries || std::uint64_t{8} * n != in.left()) return false;
    entries.reserve(n);
    for (std::uint16_t i = 0; i < n; ++i) {
        GamesWonEntry entry;
        entry.playerId = in.i32();
        entry.games = in.i32();
        // Refusal here can come after some entries were stored, so the list means nothing on
        // false.
        if (entry.games < 0) return false;
        entries.push_back(entry);
    }
    return in.ok();
}

}  // namespace gamemessages

namespace gamemessages {

Bytes gameSettingsBlock(const GameSettings& settings) {
    Bytes block(4 + GameSettings::kByteSize);
    wire::putU32(block.data(), static_cast<std::uint32_t>(GameSettingsBlock));
    const GameSettings::Bytes bytes = settings.toBytes();
    std::copy(bytes.begin(), bytes.end(), block.begin() + 4);
    return block;
}

// Each member takes 5 bytes (index, serial, selected), so three members make 6 + 15 = 21 bytes.
// Members past kMaxSelectionEntries are dropped.
Bytes selectionBlock(const std::vector<SelectionEntry>& entries) {
    const std::size_t n = std::min(entries.size(), kMaxSelectionEntries);
    wire::Writer out(6 + 5 * n);
    out.i32(SelectionBlock).u16(static_cast<std::uint16_t>(n));
    for (std::size_t i = 0; i < n; ++i)
        out.u16(entries[i].member.index).u16(entries[i].member.serial).u8(entries[i].selected ? 1 : 0);
    return std::move(out.bytes);
}

bool parseSelectionBlock(const std::uint8_t* data, std::size_t size, std::vector<SelectionEntry>& entries) {
    entries.clear();
    wire::Reader in(data, size);
    if (!openAs(in, SelectionBlock)) return false;
    const std::uint16_t n = in.u16();
    if (!in.ok() || n > kMaxSelectionEntries || std::uint64_t{5} * n != in.left()) return false;
    entries.reserve(n);
    for (std::uint16_t i = 0; i < n; ++i) {
        SelectionEntry entry;
        entry.member.index = in.u16();
        entry.member.serial = in.u16();
        const std::uint8_t selected = in.u8();
        // Only 0 and 1 are accepted, so a selection has a single byte form.
        if (selected > 1) return false;
        entry.selected = selected != 0;
        entries.push_back(entry);
    }
    return in.ok();
}

Bytes speechPartnerBlock(std::int32_t player, EntityHandle partner) {
    wire::Writer out(12);
    out.i32(SpeechPartnerBlock).i32(player).u16(partner.index).u16(partner.serial);
    return std::move(out.bytes);
}

// The fields are read first and judged together at the end, so player and partner may be
// overwritten even when the answer is false. A negative player is refused; an upper bound is the
// caller's to check.
bool parseSpeechPartnerBlock(const std::uint8_t* data, std::size_t size, std::int32_t& player, EntityHandle& partner) {
    wire::Reader in(data, size);
    if (!openAs(in, SpeechPartnerBlock)) return false;
    player = in.i32();
    partner.index = in.u16();
    partner.serial = in.u16();
    return in.ok() && in.left() == 0 && player >= 0;
}

}  // namespace gamemessages
