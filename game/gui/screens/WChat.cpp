#include "game/gui/screens/WChat.h"

#include "common/Language.h"
#include "common/WQELControls.h"
#include "common/WQELText.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WEditBox.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/net/Client.h"
#include "game/world/Player.h"

namespace {

const Rect kChatKindLabel(13, 10, 126, 32);
const Rect kChatLine(245, 13, 785, 25);
constexpr int kChatLabelCentred = 2;
constexpr std::int32_t kChatCommitTab = 2;
constexpr std::int32_t kChatClosed = 16;

/// The bar's line. Keys come to it first, also while it holds the input:
/// where the system types characters apart from their keys, the character of
/// the key that opened the bar comes after that key and is not typed.
class ChatLine final : public WQELEditBox {
public:
    ChatLine(WChat* bar, const Rect& rect, const EventCallback& onText)
        : WQELEditBox(bar, rect, String(), onText), bar_(bar) {}

    bool keyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override {
        if (bar_->openingKey != 0) {
            const std::uint8_t opener = bar_->openingKey;
            // Any other key's press comes first: what follows it is typed.
            bar_->openingKey = 0;
            const auto upper =
                static_cast<std::uint8_t>(character >= 'a' && character <= 'z' ? character - 32 : character);
            if (key == 0 && upper == opener) return true;
        }
        // Escape drops the line and leaves the bar waiting: the game beneath must not take it as a quit.
        const bool dropsTheLine = key == controls::kEscapeKey && isEditing();
        return WQELEditBox::keyPress(key, character, modifiers) || dropsTheLine;
    }
    bool keyRelease(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override {
        if (key == bar_->openingKey) bar_->openingKey = 0;
        return WQELEditBox::keyRelease(key, character, modifiers);
    }

private:
    WChat* bar_;
};

}  // namespace

WChat::WChat(WWindow* parent, bool teamChat, bool whisperChat, Client& client, WGameWorld& view)
    : WPicture(parent, Point(0, 0), String(kBackground)),
      team(teamChat),
      whisper(whisperChat),
      client_(client),
      view_(view) {
    if (client_.ownPlayer.team == 0) team = false;
    const char* kind = team ? "team" : (whisper ? "whisper" : "chat");
    kindLabel = new WQELMediumText(
        this, kChatKindLabel, Language::interfaceTexts.Find(String("chatWindow_") + String(kind)), kChatLabelCentred);
    editBox = new ChatLine(this, kChatLine, EventCallback(this, &WChat::onTextEvent));
    // The bar holds the mouse while the box borrows it, so once editing ends
    // the next press anywhere reaches the bar.
    captureMouse();
    editBox->startEditing();
    focus();
}

WChat::~WChat() = default;

void WChat::onTextEvent(TextChangedEvent* event) {
    if (event == nullptr || event->commitKey == 0) return;
    const EntityHandle target = whisper ? view_.firstSelectedUnit() : EntityHandle();
    if (!event->text.empty()) {
        if (team) {
            if (Player* viewer = view_.getPlayer()) client_.sendChat(event->text, viewer->info.team, target);
        } else {
            client_.sendChat(event->text, 0, target);
        }
    }
    if (event->commitKey == kChatCommitTab) {
        editBox->setText(String());
        editBox->startEditing();
    } else {
        tryClose(kChatClosed);
    }
}

bool WChat::onMousePress(const Point& point, std::uint8_t, std::uint16_t) {
    if (contains(point)) return true;
    tryClose(kChatClosed);
    return false;
}

bool WChat::onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    return parent() != nullptr && parent()->onKeyPress(key, character, modifiers);
}

bool WChat::onKeyRelease(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    return parent() != nullptr && parent()->onKeyRelease(key, character, modifiers);
}
