#pragma once
// The game bar below the world view, as a stand-in: the 128-pixel bar with
// its background picture and its message list.

#include <vector>

#include "engine/gui/WWindow.h"
#include "engine/object/Ref.h"
#include "game/gui/screens/WMinimap.h"
#include "game/world/EntityHandle.h"

class Client;
class Image;
class WTextList;

class WGameBar : public WWindow {
public:
    static constexpr std::int32_t kHeight = 128;

    WGameBar(WWindow* parent, Client& client, const Rect& rect);
    ~WGameBar() override;

    /// The background picture across the bar (a dark fill without it).
    void draw(DrawContext& context) override;
    void onResized(const Point& size) override;

    /// The chat and game messages.
    WTextList* messageList() const { return messages_; }

    /// Until the squad tabs exist the bar records the members whose tabs would flash.
    void flashHurt(EntityHandle member) { hurtFlashes.push_back(member); }
    void flashAlert(EntityHandle member) { alertFlashes.push_back(member); }
    /// Switches between the minimap and the message list; the setting stays.
    void toggleMapText();
    /// The minimap, not the message list, is shown. The list starts shown
    /// while the minimap draws nothing yet.
    bool minimapShown() const { return minimapShown_; }

    WMinimap minimap;
    std::vector<EntityHandle> hurtFlashes;
    std::vector<EntityHandle> alertFlashes;

private:
    Ref<Image> background_;
    WTextList* messages_ = nullptr;
    bool minimapShown_ = false;
};
