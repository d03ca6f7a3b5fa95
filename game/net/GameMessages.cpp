#include "game/net/GameMessages.h"

#include "game/net/WireBytes.h"

namespace gamemessages {

std::vector<std::uint8_t> commandBatch(const NetCommand* commands, std::uint16_t n) {
    wire::Writer out(6 + NetCommand::kSize * n);
    out.i32(CommandBatch).u16(n);
    for (std::uint16_t i = 0; i < n; ++i) {
        const NetCommand::Bytes bytes = commands[i].toBytes();
        out.raw(bytes.data(), bytes.size());
    }
    return std::move(out.bytes);
}

bool parseCommandBatch(const std::uint8_t* data, std::size_t size, std::vector<NetCommand>& commands) {
    commands.clear();
    wire::Reader in(data, size);
    if (in.i32() != CommandBatch) return false;
    const std::uint16_t n = in.u16();
    const std::uint8_t* area = in.bytes(std::uint64_t{NetCommand::kSize} * n);
    if (area == nullptr || in.left() != 0) return false;
    commands.reserve(n);
    for (std::uint16_t i = 0; i < n; ++i) commands.push_back(NetCommand::fromBytes(area + NetCommand::kSize * i));
    return true;
}

}  // namespace gamemessages
