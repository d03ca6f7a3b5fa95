#include "game/gui/screens/WChat.h"

#include "common/Language.h"
#include "common/WQELControls.h"
#include "common/WQELText.h"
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
    editBox = new WQELEditBox(this, kChatLine, String(), EventCallback(this, &WChat::onTextEvent));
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
