#pragma once
// The vertex format codes of the DirectDraw 7 display's draw paths, one per
// vertex struct of DD7RenderList.h.

#include <cstdint>

#include "platform/gfx3d/Gfx3d.h"

namespace dd7draw {
inline constexpr std::uint32_t kTexturedFvf =
    platform::gfx3d::kFvfXyzRhw | platform::gfx3d::kFvfDiffuse | platform::gfx3d::kFvfTex1;
inline constexpr std::uint32_t kFlatFvf = platform::gfx3d::kFvfXyzRhw | platform::gfx3d::kFvfDiffuse;
inline constexpr std::uint32_t kDualFvf =
    platform::gfx3d::kFvfXyzRhw | platform::gfx3d::kFvfDiffuse | platform::gfx3d::kFvfTex2;
}  // namespace dd7draw
