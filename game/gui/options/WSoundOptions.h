#pragma once
// The sound page of the options window: the 3D providers, four volume
// needles, the player's own music and a default button. Every control
// reaches the sound manager at once.

#include "engine/gui/WPicture.h"

class Event;
class WListBox;
class WQELCheckBox;
class WVolumeSlider;

class WSoundOptions : public WPicture {
public:
    explicit WSoundOptions(WWindow* parent);
    ~WSoundOptions() override;

    /// Selects the row of the open provider.
    void selectCurrentProvider();
    void onProviderSelected(Event* event);
    void onMasterVolume(Event* event);
    void onSfxVolume(Event* event);
    void onMusicVolume(Event* event);
    void onSpeechVolume(Event* event);
    void onUserMusic(Event* event);
    void onDefault(Event* event);

    WListBox* providerList = nullptr;
    WVolumeSlider* musicSlider = nullptr;
    WVolumeSlider* sfxSlider = nullptr;
    WVolumeSlider* speechSlider = nullptr;
    WVolumeSlider* masterSlider = nullptr;
    WQELCheckBox* userMusicBox = nullptr;

private:
    /// Own music to the sound manager, the music faded, the front-end music where it belongs.
    void switchUserMusic();
};
