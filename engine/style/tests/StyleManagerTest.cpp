/*
 * Checks how the style manager looks up, lists, counts and removes styles, and that a default
 * style cannot be built without the image format manager. The fixture resets its manager around
 * each test body. The tests hold their styles through Ref, so pointers stay valid for comparison
 * after the manager lets go of them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/format/ImageFormatManager.h"
#include "engine/style/StyleManager.h"
#include "tests/support/FatalThrows.h"

namespace {

/// A style that answers a name of its own.
class NamedStyle : public Style {
public:
    explicit NamedStyle(const char* name) : name_(name) {}
    String styleName() const override { return name_; }

private:
    String name_;
};

class StyleManagerTest : public testing::Test {
protected:
    StyleManagerTest() { manager.resetForTests(); }
    ~StyleManagerTest() override { manager.resetForTests(); }
    StyleManager manager;
};

TEST_F(StyleManagerTest, findStyleByNameAndTheEmptyNameForTheFirst) {
    EXPECT_EQ(manager.findStyle(String()), nullptr);
    Ref<Style> first = makeRef<NamedStyle>("defaultStyle");
    Ref<Style> second = makeRef<NamedStyle>("other");
    manager.addStyle(first.get());
    // A null style is ignored: the listing below holds two entries, not three.
    manager.addStyle(nullptr);
    manager.addStyle(second.get());
    EXPECT_EQ(manager.findStyle(String()), first.get());
    EXPECT_EQ(manager.findStyle(String("defaultStyle")), first.get());
    EXPECT_EQ(manager.findStyle(String("other")), second.get());
    EXPECT_EQ(manager.findStyle(String("missing")), nullptr);
    // Four stale entries go in, so a result of exactly two shows that listStyles replaces the
    // contents instead of appending.
    std::vector<Style*> listed{nullptr, nullptr, nullptr, nullptr};
    manager.listStyles(listed);
    EXPECT_EQ(listed, (std::vector<Style*>{first.get(), second.get()}));
}

TEST_F(StyleManagerTest, removingAStyleAddedTwiceRemovesBothAndReleasesTwice) {
    Ref<Style> style = makeRef<NamedStyle>("x");
    manager.addStyle(style.get());
    manager.addStyle(style.get());
    // One reference is the local Ref and each addStyle took one more, 1 + 2 = 3; the single
    // removal gives back both.
    EXPECT_EQ(style->refCount(), 3);
    manager.removeStyle(style.get());
    EXPECT_EQ(style->refCount(), 1);
    EXPECT_EQ(manager.findStyle(String()), nullptr);
}

TEST_F(StyleManagerTest, theDefaultStyleNeedsTheImageFormatManager) {
    imageFormatManager().resetForTests();
    testsupport::FatalThrows fatal;
    try {
        manager.createDefaultStyle();
        ADD_FAILURE() << "no fatal report";
    } catch (const testsupport::FatalError& error) {
        EXPECT_NE(error.line().find("style/style_manager(32): **fatal error**: imageFormatManager not created"),
                  std::string::npos)
            << error.line();
    }
    EXPECT_EQ(manager.findStyle(String()), nullptr);
}

}  // namespace
