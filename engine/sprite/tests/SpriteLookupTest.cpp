// Sequence lookup by name: the sprite's name index against a plain walk of
// the list, through every change that adds, removes, renames or reorders
// sequences.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/sprite/Sprite.h"
#include "engine/sprite/tests/SpriteFixtures.h"

using namespace spritetest;

namespace {

/// The first sequence whose name equals the wanted one, letters folded; -1 for an empty name.
int plainFind(const Sprite& sprite, const String& name) {
    // Sequences can carry empty names here, since randomName may return one, and a lookup for such
    // a name is still expected to answer -1.
    if (name.empty()) return -1;
    // A folded name is a pair: the text up to the first NUL, and the full length. So "a\0b" and
    // "A\0w" count as equal, both giving ("a", 3), while "a" and "a\0" differ because their
    // lengths are 1 and 2. Letters outside A to Z pass through unchanged.
    const auto fold = [](const String& s) {
        std::string out(s.c_str(), s.length());
        for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        // The comparison looks no further than a NUL.
        return std::make_pair(out.substr(0, out.find('\0')), out.size());
    };
    const auto wanted = fold(name);
    for (int i = 0; i < sprite.getSequenceCount(); ++i) {
        if (fold(sprite.sequences()[static_cast<std::size_t>(i)].name) == wanted) return i;
    }
    return -1;
}

/// Short names from a small alphabet in mixed case, so equal and near-equal names are common.
String randomName(std::mt19937& random) {
    // The NUL is a letter like the others, so some names carry one inside. The braces add no
    // terminator of their own, so sizeof counts exactly the nine choices.
    static const char letters[] = {'a', 'B', 'b', 'A', 'w', 'W', '_', '1', '\0'};
    std::string name;
    const int length = static_cast<int>(random() % 5);
    for (int i = 0; i < length; ++i) name += letters[random() % sizeof(letters)];
    // Passing the length keeps an embedded NUL, where a plain C string would end at it.
    return String(name.data(), static_cast<std::uint32_t>(name.size()));
}

// Names in the list are asked first; with duplicates the right answer is the earliest holder, not
// the sequence being visited. The random names then cover misses too. These draws come from the
// test's own generator, so changing their number shifts every later step.
void expectSameAnswers(const Sprite& sprite, std::mt19937& random, int step) {
    for (const SpriteSequence& sequence : sprite.sequences()) {
        ASSERT_EQ(sprite.findSequence(sequence.name), plainFind(sprite, sequence.name)) << step;
    }
    for (int i = 0; i < 20; ++i) {
        const String name = randomName(random);
        ASSERT_EQ(sprite.findSequence(name), plainFind(sprite, name)) << step << " " << name.c_str();
    }
}

TEST(SpriteLookupTest, theNameIndexAgreesWithThePlainWalkThroughEveryChange) {
    // The fixed seed repeats the same numbers on each run, so the step printed by a failure can be
    // reached again.
    std::mt19937 random(11);
    Ref<Sprite> sprite = makeRef<Sprite>();
    for (int i = 0; i < 3; ++i) sprite->addAnimation(makeAnimation("a", 1, 1, i).get());
    for (int step = 0; step < 600; ++step) {
        const int count = sprite->getSequenceCount();
        // An empty list leaves this at 0, because a remainder by zero is undefined. Cases 3 and 4
        // then pass an index the list does not have.
        const int at = count > 0 ? static_cast<int>(random() % static_cast<std::uint32_t>(count)) : 0;
        // Adding holds two of the nine values and removing one, which lets the list grow over the
        // run.
        switch (random() % 9) {
            case 0:
            case 1: {
                SpriteSequence sequence;
                sequence.name = randomName(random);
                sequence.animation = static_cast<std::uint16_t>(random() % 3);
                sprite->addSequence(sequence);
                break;
            }
            case 2:
                sprite->setSequenceFrame(0, 1, static_cast<std::uint16_t>(random() % 3), randomName(random));
                break;
            case 3:
                sprite->removeSequence(at);
                break;
            case 4:
                sprite->setSequenceName(at, randomName(random));
                break;
            case 5:
                sprite->renameSequence(randomName(random), randomName(random));
                break;
            case 6:
                sprite->sortSequences();
                break;
            case 7:
                // Taken in about one step of 36. The removed animation is replaced at once, so the
                // % 3 picks elsewhere keep their range.
                if (random() % 4 == 0) {
                    sprite->removeAnimation(static_cast<std::uint16_t>(random() % 3));
                    sprite->addAnimation(makeAnimation("a", 1, 1, step).get());
                }
                break;
            default: {
                // A read replaces the whole list.
                const std::string bytes = bytesOf([&](BOStream& out) { sprite->write(out); });
                ByteStream stream(bytes);
                Ref<Sprite> back = makeRef<Sprite>();
                // Asking before the read lets an index form over the empty list; if the read left
                // it in place, the comparison below would notice.
                back->findSequence(String("a"));
                back->readWithImages(stream.in);
                ASSERT_FALSE(stream.in.failed());
                expectSameAnswers(*back, random, step);
                if (random() % 8 == 0) sprite->clear();
                break;
            }
        }
        expectSameAnswers(*sprite, random, step);
    }
}

TEST(SpriteLookupTest, caseSensitiveComparisonsAskedFromOutsideStillHold) {
    Ref<Sprite> sprite = makeRef<Sprite>();
    for (const char* name : {"Walk", "walk", "WALK"}) {
        SpriteSequence sequence;
        sequence.name = String(name);
        sprite->addSequence(sequence);
    }
    // No stored name matches this spelling exactly, so 0 shows both the folding and that the first
    // of several equals wins.
    EXPECT_EQ(sprite->findSequence(String("wALK")), 0);
    // Raised twice, a no-case comparison is still case-sensitive, and so is the lookup.
    String::caseSensitivity += 1;
    EXPECT_EQ(sprite->findSequence(String("WALK")), 2);
    EXPECT_EQ(sprite->findSequence(String("wALK")), -1);
    // The setting is static and outlives this test, so it must be put back. The checks above are
    // EXPECT, not ASSERT, so that a failure still reaches this line.
    String::caseSensitivity -= 1;
    EXPECT_EQ(sprite->findSequence(String("WALK")), 0);
}

}  // namespace
