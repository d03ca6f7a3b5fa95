#pragma once
// Small pieces several sources of game/net share.

#include <cstdint>

namespace netinternal {

/// The in-game window of the multiplayer player list.
inline constexpr std::int32_t kPlayerListWindow = 14;

/// The compressor's buffer for the packed bodies of recordings.
inline constexpr std::int32_t kPackedBufferSize = 65536;

/// Sets a flag for the length of a scope.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

}  // namespace netinternal
