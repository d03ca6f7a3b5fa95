#pragma once
// The conversation window: the partner's portrait, what is said, and the
// actions the partner allows (barter, gamble, recruit) besides done. It
// pauses the World while it is open; when it closes, the player's selection,
// current character and camera come back as they were when it opened.

#include <cstdint>

#include "engine/gui/WPicture.h"
#include "engine/map/EntityHandle.h"
#include "engine/math/Vector3.h"
#include "game/world/WorldPauseHolder.h"

class ButtonPressEvent;
class WPortrait;
class WQELButton;
class WTextList;

class WSpeech : public WPicture {
public:
    static constexpr const char* kBackground = "gui/back/speech";
    /// The size without the background picture.
    static constexpr Point kSize{904, 130};
    static constexpr std::int32_t kButtonX = 779;

    explicit WSpeech(WWindow* parent);
    ~WSpeech() override;

    /// Shows the text and the buttons the partner allows; a stale partner
    /// becomes the null entity and a stale talker shows no action.
    void setSpeech(const String& spoken, EntityHandle talker, EntityHandle partner);

    void tick() override {}
    void onClose() override;
    /// A screen narrower than the picture cuts its left edge, where nothing
    /// but the frame lies: the portrait, the text and the buttons stay whole.
    void draw(DrawContext& context) override;

    void onDone(ButtonPressEvent* event);
    void onBarter(ButtonPressEvent* event);
    void onGamble(ButtonPressEvent* event);
    void onRecruit(ButtonPressEvent* event);

    EntityHandle talker;
    EntityHandle partner;
    /// What is said, as setSpeech received it.
    String text;
    EntityHandle savedCurrent;
    WQELButton* barterButton = nullptr;
    WQELButton* gambleButton = nullptr;
    WQELButton* recruitButton = nullptr;
    WTextList* speechText = nullptr;
    Vector3 savedCamera;
    EntityHandleList savedSelection;
    WPortrait* portrait = nullptr;

private:
    /// Runs once: at the close, or at the deletion of a window never closed.
    void tearDown();

    /// How much of the picture's left edge the screen's width cut off; below
    /// zero, how far its blank band stretches on a wider screen.
    std::int32_t cutLeft_ = 0;
    bool tornDown_ = false;
    WorldPauseHolder worldPause_;
};
