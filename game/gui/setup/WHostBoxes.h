#pragma once
// The two small questions of the multiplayer entry screen: the host dialog
// (session name, password, player limit) and the password box of a session
// being joined. Both are run modally and read when they answer 4; neither
// talks to the network.

#include <cstdint>

#include "engine/gui/WPicture.h"

class TextChangedEvent;
class WQELButton;
class WQELEditBox;
class WQELIntBox;

class WCreateServerBox : public WPicture {
public:
    static constexpr const char* kBackground = "gui/back/createServer";
    static constexpr std::int32_t kLeastClients = 2;
    static constexpr std::int32_t kMostClients = 32;
    /// The buttons stand this far above the bottom edge.
    static constexpr std::int32_t kButtonLift = 48;

    /// Centred in the parent, even where that is off its top-left corner.
    WCreateServerBox(WWindow* parent, const String& defaultName);
    ~WCreateServerBox() override;

    /// Clamps the limit to 2..32 and keeps it in the settings.
    void onMaxClientsChanged(TextChangedEvent* event);

    WQELEditBox* nameBox = nullptr;
    WQELEditBox* passwordBox = nullptr;
    WQELIntBox* maxClientsBox = nullptr;
    WQELButton* okButton = nullptr;
    WQELButton* cancelButton = nullptr;
};

class WPassBox : public WPicture {
public:
    static constexpr const char* kBackground = "gui/back/input_single";
    /// Always here in the parent, whatever its size.
    static constexpr std::int32_t kLeft = 250;
    static constexpr std::int32_t kTop = 250;
    static constexpr std::int32_t kButtonLift = 40;

    explicit WPassBox(WWindow* parent);
    ~WPassBox() override;

    /// Enter in the box answers as OK does.
    void onPasswordChanged(TextChangedEvent* event);

    WQELEditBox* passwordBox = nullptr;
    WQELButton* okButton = nullptr;
    WQELButton* cancelButton = nullptr;
};
