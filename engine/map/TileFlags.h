#pragma once
// The flag bits of a tile, which every tile instance starts with a copy of,
// plus the two bits that belong to the instance alone.

#include <cstdint>

namespace TileFlag {

constexpr std::uint16_t kEthereal = 0x0001;
/// Repainted at every tile animation step.
constexpr std::uint16_t kAnimated = 0x0002;
constexpr std::uint16_t kWindow = 0x0004;
constexpr std::uint16_t kCover = 0x0008;
constexpr std::uint16_t kClimbable = 0x0010;
constexpr std::uint16_t kNoShadow = 0x0020;
/// Excluded from roof popping.
constexpr std::uint16_t kNeverPops = 0x0040;
constexpr std::uint16_t kInvisible = 0x0080;
/// Instance bit: the tile is an exit.
constexpr std::uint16_t kExit = 0x0100;
/// Instance bit: the tile lies outside the play area.
constexpr std::uint16_t kOutsideArea = 0x0200;
constexpr std::uint16_t kNoAlpha = 0x0400;
constexpr std::uint16_t kTrellis = 0x0800;

/// The bits a "<tile>" record may carry (everything but the instance bits).
constexpr std::uint16_t kTileBits =
    kEthereal | kAnimated | kWindow | kCover | kClimbable | kNoShadow | kNeverPops | kInvisible | kNoAlpha | kTrellis;

}  // namespace TileFlag
