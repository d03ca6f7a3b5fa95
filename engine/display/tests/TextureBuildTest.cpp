/*
 * Checks the arithmetic that turns an image into texture data: choice of size and level,
 * dithering, premultiplying and downscaling. The functions are called directly on small inputs
 * with results worked out by hand, so no display is needed.
 */
#include <gtest/gtest.h>

#include "engine/display/directx7/DD7Texture.h"
#include "engine/render/DirectX7_Render/RenderStates.h"

namespace {

TEST(TextureBuildTest, detailAndLimitsChooseTheSurfaceSizeAndLevel) {
    RenderStates states;
    states.pow2Textures = true;
    states.maxTextureWidth = states.maxTextureHeight = 256;
    states.minTextureWidth = states.minTextureHeight = 1;
    // Level 1 halves 300 by 200 to 150 by 100, which rounds up to the powers of two 256 and 128.
    const TextureSize size = chooseTextureSize(300, 200, 0, 1, states);
    EXPECT_TRUE(size.fits);
    EXPECT_EQ(size.width, 256);
    EXPECT_EQ(size.height, 128);
    EXPECT_EQ(size.level, 1);
    // Full size refuses what is too large instead.
    EXPECT_FALSE(chooseTextureSize(300, 200, textureBuild::kFullSize, 1, states).fits);
    states.squareTextures = true;
    const TextureSize square = chooseTextureSize(100, 20, 0, 0, states);
    EXPECT_EQ(square.width, 128);
    EXPECT_EQ(square.height, 128);
}

TEST(TextureBuildTest, ditheringStoresTheValueAndPassesItsLowBits) {
    // Five bits keep steps of 8, so 13 = 8 + 5 leaves 5; eight bits lose nothing.
    EXPECT_EQ(ditherErrorOf(13, 5), 5);
    EXPECT_EQ(ditherErrorOf(13, 8), 0);
    // One row: 13 stays 13, its neighbour gets 7/16 of 5 (rounded: 2).
    std::vector<std::uint32_t> row = {0xFF0D0000u, 0xFF000000u};
    ditherToPrecision(row, 2, 1, 5, 8, 8);
    EXPECT_EQ((row[0] >> 16) & 0xFF, 13u);
    EXPECT_EQ((row[1] >> 16) & 0xFF, 2u);
    // Errors pass unchanged up to 16, then count half, and stop at 32: 47 gives 16 + 31 / 2 = 31.
    const std::pair<int, int> limits[] = {{5, 5}, {-15, -15}, {16, 16}, {18, 17}, {47, 31}, {48, 32}, {-200, -32}};
    for (const auto& [in, out] : limits) EXPECT_EQ(limitDitherError(in), out) << in;
}

TEST(TextureBuildTest, translucentImagesArePremultipliedAndOpaqueOnesNot) {
    std::vector<std::uint32_t> opaque(100, 0xFF808080u);
    EXPECT_FALSE(premultiplyIfTranslucent(opaque));
    EXPECT_EQ(opaque[0], 0xFF808080u);
    std::vector<std::uint32_t> quarter(100, 0xFF808080u);
    for (std::size_t i = 0; i < 25; ++i) quarter[i] = 0x80808080u;
    EXPECT_TRUE(premultiplyIfTranslucent(quarter));
    // Products are divided by 256: 128 * 128 gives 64, and even an opaque pixel drops to 127.
    EXPECT_EQ(quarter[0], 0xFF404040u);
    EXPECT_EQ(quarter[50], 0xFF7F7F7Fu);
}

TEST(TextureBuildTest, downscalingWeighsColoursByAlpha) {
    const std::uint32_t block[4] = {0xFFFF0000u, 0x00000000u, 0x00000000u, 0xFF0000FFu};
    const std::vector<std::uint32_t> out = downscaleByLevel(block, 2, 2, 2, 1);
    ASSERT_EQ(out.size(), 1u);
    // The clear pixels weigh nothing, so red is 255 / 2 = 127 rather than 63.
    EXPECT_EQ(out[0], 0x7F7F007Fu);
    const std::uint32_t clear[4] = {0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu};
    EXPECT_EQ(downscaleByLevel(clear, 2, 2, 2, 1)[0], 0u);
}

}  // namespace
