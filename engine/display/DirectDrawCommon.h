#pragma once
// Helpers the DirectDraw 3 and 7 displays and their device lists have in common.

#include <cstdint>
#include <string>

class Win32Window;

namespace ddcommon {

/// The flags of a display's createSurface().
inline constexpr std::uint32_t kVideoMemory = 1, kSystemMemory = 2, kClear = 8;

/// A 40-byte text field keeps at most 39 characters.
inline std::string driverTextField(const std::string& text) { return text.substr(0, 39); }

/// The window as the handle the DirectDraw layer knows it by.
inline std::uintptr_t windowHandle(Win32Window& window) { return reinterpret_cast<std::uintptr_t>(&window); }

}  // namespace ddcommon
