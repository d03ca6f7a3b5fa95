#pragma once
// The report source the DirectX 7 render's texture caches and hash pool warn under.

namespace dx7render {
inline constexpr const char* kDataDeviceSource = "render/directx7_render/dx7_data_device";
}  // namespace dx7render
