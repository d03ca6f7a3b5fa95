#pragma once
// Small pieces several sources of game/net share.

#include <cstdint>
#include <vector>

class BIStream;
class BOStream;

namespace netinternal {

/// The in-game window of the multiplayer player list.
inline constexpr std::int32_t kPlayerListWindow = 14;

/// The compressor's buffer for the packed bodies of recordings.
inline constexpr std::int32_t kPackedBufferSize = 65536;

/// A u32 length and the bytes.
void writeBlock(BOStream& out, const std::vector<std::uint8_t>& block);
/// Reads what writeBlock wrote; false for a length above the cap or past
/// the stream's end, and the memory it takes grows only with the bytes read.
bool readBlock(BIStream& in, std::vector<std::uint8_t>& block, std::uint32_t maxLength);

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
