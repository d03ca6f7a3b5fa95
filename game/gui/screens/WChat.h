#pragma once
// The chat bar of a multiplayer game: one line typed over the game bar and
// sent to the viewer's team, to everyone, or to everyone over the viewer's
// first selected unit (a whisper). Return sends and closes, Tab sends and
// keeps the bar for the next line; a press outside the bar closes it.

#include <cstdint>

#include "engine/gui/WPicture.h"

class Client;
class TextChangedEvent;
class WGameWorld;
class WQELEditBox;
class WQELMediumText;

class WChat : public WPicture {
public:
    static constexpr const char* kBackground = "gui/back/chat_bar";

    /// The client and the view belong to the main window, the bar's parent, and outlive it.
    WChat(WWindow* parent, bool team, bool whisper, Client& client, WGameWorld& view);
    ~WChat() override;

    /// A finished line: kind 1 (Return) sends and closes, 2 (Tab) sends and edits anew, 0 nothing.
    void onTextEvent(TextChangedEvent* event);
    /// A press outside the bar closes it and is left to others.
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    /// Keys the box leaves go to the main window's own keys: the bar holds the
    /// input while it waits for its closing press.
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    bool onKeyRelease(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;

    /// The key whose press opened the bar (0 when none): where the system types
    /// characters apart from their keys, its character follows and is dropped once.
    std::uint8_t openingKey = 0;

    /// Team chat; cleared when the client has no team of its own.
    bool team;
    /// Whisper chat, when not team chat.
    bool whisper;
    WQELEditBox* editBox = nullptr;
    WQELMediumText* kindLabel = nullptr;

private:
    Client& client_;
    WGameWorld& view_;
};
