#pragma once
// The sound page of the options window: the output devices the sound layer
// reports, the 3D providers, four volume needles, the player's own music and
// a default button. Every control reaches the sound manager at once but the
// device, which the sound opens on at the next start (the page says so).

#include "engine/gui/WPicture.h"

class Event;
class WListBox;
class WQELCheckBox;
class WQELText;
class WVolumeSlider;

class WSoundOptions : public WPicture {
public:
    explicit WSoundOptions(WWindow* parent);
    ~WSoundOptions() override;

    /// Selects the row of the device the settings hold; the default row
    /// when the device is not there (the sound falls back to it at start).
    void selectStoredDevice();
    void onDeviceSelected(Event* event);
    /// Selects the row of the open 3D provider.
    void selectOpenProvider();
    void onProviderSelected(Event* event);
    void onMasterVolume(Event* event);
    void onSfxVolume(Event* event);
    void onMusicVolume(Event* event);
    void onSpeechVolume(Event* event);
    void onUserMusic(Event* event);
    void onDefault(Event* event);

    /// Row 0 is the system's default output, then the devices by their names.
    WListBox* deviceList = nullptr;
    /// Says that a device chosen here is used from the next start.
    WQELText* nextStartNote = nullptr;
    /// The sound manager's 3D providers, row 0 "No 3D Sound".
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
