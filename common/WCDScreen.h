#pragma once
// The insert-disc screen: an 800 x 600 picture centred in its parent, under
// the game message box that asks for the disc. GameDiscPrompt puts both up
// for the disc locator.

#include "common/DiscLocator.h"
#include "engine/gui/WWindow.h"
#include "engine/object/Ref.h"

class Image;

class WCDScreen : public WWindow {
public:
    WCDScreen(WWindow* parent, const String& pictureName);
    ~WCDScreen() override;

    /// Black over the whole screen, the picture at its top-left corner.
    void draw(DrawContext& context) override;
    /// Centred in the parent again.
    void onParentResized(const Point& parentSize) override;

    Image* picture() const { return picture_.get(); }

private:
    void centre();

    Ref<Image> picture_;
};

/// The disc prompt of the game's screens.
class GameDiscPrompt : public DiscPrompt {
public:
    /// Without a parent there is nowhere to ask: the answer is Cancel.
    std::int32_t ask(WWindow* parent, std::int32_t disc, const String& message) override;
};

/// The prompt the program installs at start-up.
GameDiscPrompt& gameDiscPrompt();
