// The owner keys of entity sounds: no table slot shares a key with another
// slot, with the fixed keys of the sound manager or with the ambient emitters.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "engine/sound/SoundManager.h"
#include "game/entity/EntitySoundKeys.h"

TEST(EntitySoundKeysTest, everySlotsVoicesAreClearOfEachOtherAndOfTheFixedKeys) {
    // Ambient emitters take 5000 + i; a mission's table of them is far smaller than this.
    constexpr std::int32_t kAmbientEmitters = 100000;
    std::set<std::int32_t> keys;
    for (std::uint32_t index = 1; index <= 0xFFFF; ++index) {
        const EntityHandle handle{static_cast<std::uint16_t>(index), 7};
        for (std::int32_t key : {entityVoiceKey(handle), entitySecondVoiceKey(handle)}) {
            EXPECT_TRUE(keys.insert(key).second) << index;
            EXPECT_NE(key, 0);
            EXPECT_NE(key, -1);
            EXPECT_NE(key, -2);
            EXPECT_NE(key, SoundManager::kSpeechKey);
            EXPECT_FALSE(key >= 5000 && key < 5000 + kAmbientEmitters) << index;
        }
    }
    EXPECT_EQ(entityVoiceKey(EntityHandle()), 0) << "the null entity is nobody";
}
