/*
 * Builds the sound page's controls from the sound manager's present state and the stored options,
 * then carries each choice back to them. The constructor fills each list before it selects a row
 * there, and reads the volumes from the manager. A change arrives through an EventCallback at its
 * handler, which updates Options and, except for the device, the manager as well. The default
 * button runs the other way: the options are reset and applied first, then the controls are read
 * again.
 */
#include "game/gui/options/WSoundOptions.h"

#include "common/Options.h"
#include "common/WQELButton.h"
#include "common/WQELControls.h"
#include "common/WQELText.h"
#include "engine/gui/WListBox.h"
#include "engine/sound/SoundManager.h"
#include "game/gui/options/OptionsPageSupport.h"
#include "game/gui/options/WRadioButton.h"
#include "game/gui/options/WVolumeSlider.h"

namespace {

constexpr std::int32_t kRowHeight = 18;

// The event carries the needle's pixel position, 0 to 372, so the volume is asked of the slider
// that sent it, which scales it to 0 to 100. An event of another kind gives 0, and a caller would
// set that as the volume.
std::int32_t sliderValueOf(Event* event) {
    const auto* changed = dynamic_cast<SliderChangedEvent*>(event);
    const auto* slider = changed != nullptr ? dynamic_cast<WVolumeSlider*>(changed->window) : nullptr;
    return slider != nullptr ? slider->getValue() : 0;
}

/// One row a name, each picking through onPick.
void fillList(WListBox* list, const std::vector<String>& names, const EventCallback& onPick, const String& help) {
    std::vector<WListItem*> rows;
    for (const String& name : names) {
        auto* row =
            new WStdItem(Point(list->width(), kRowHeight), nullptr, name, onPick, EventCallback(), true, 0, false);
        row->helpText = help;
        rows.push_back(row);
    }
    list->setItems(rows);
}

/// The name a row shows (the row's window text is not it).
String rowTextOf(WListItem* row) {
    const auto* item = dynamic_cast<WStdItem*>(row);
    return item != nullptr ? item->itemText() : String();
}

/// The device a row stands for, as the settings store it: empty for row 0,
/// the system's default (the row's window text is not the name).
String deviceNameOf(WListBox* list, WListItem* row) {
    if (list->indexOf(row) <= 0) return String();
    return rowTextOf(row);
}

/// A single-player mission is running.
bool singlePlayerGameRunning() { return optionspage::runningGameWindow() != nullptr && theWorld->multiplayer == 0; }

}  // namespace

WSoundOptions::WSoundOptions(WWindow* parent)
    : WPicture(parent, Point(0, optionspage::kPageTop), String("gui/back/options_sound")) {
    using optionspage::text;
    SoundManager& sound = soundManager();
    new WOptionTitle(this, Rect(60, 10, 445, 30), text("optionsSound_provider"), text("optionsSoundHelp_provider"));
    nextStartNote = new WQELText(this, Rect(60, 36, 445, 60), text("optionsSound_deviceNextStart"), 0);
    nextStartNote->helpText = text("optionsSoundHelp_provider");
    deviceList = new WListBox(this, Rect(55, 68, 400, 177));
    deviceList->helpText = text("optionsSoundHelp_provider");
    deviceList->drawBackground = false;
    // The default's label has to come first: deviceNameOf() gives an empty name for row 0 whatever
    // its text, and selectStoredDevice() compares names from row 1 on.
    std::vector<String> names{text("optionsSound_defaultDevice")};
    for (const String& name : sound.listOutputDevices()) names.push_back(name);
    fillList(deviceList, names, EventCallback(this, &WSoundOptions::onDeviceSelected), deviceList->helpText);
    selectStoredDevice();

    new WOptionTitle(this, Rect(480, 10, 765, 30), text("optionsSound_3dProvider"),
                     text("optionsSoundHelp_3dProvider"));
    providerList = new WListBox(this, Rect(475, 68, 770, 177));
    providerList->helpText = text("optionsSoundHelp_3dProvider");
    providerList->drawBackground = false;
    fillList(providerList, sound.getProviderNames(), EventCallback(this, &WSoundOptions::onProviderSelected),
             providerList->helpText);
    selectOpenProvider();

    struct SliderRow {
        std::int32_t top;
        const char* title;
        const char* help;
        std::int32_t volume;
        void (WSoundOptions::*onChange)(Event*);
        WVolumeSlider** slider;
    };
    const SliderRow sliderRows[] = {
        {204, "optionsSound_master", "optionsSoundHelp_master", sound.getMasterVolume(), &WSoundOptions::onMasterVolume,
         &masterSlider},
        {261, "optionsSound_sfx", "optionsSoundHelp_sfx", sound.getSfxVolume(), &WSoundOptions::onSfxVolume,
         &sfxSlider},
        {319, "optionsSound_music", "optionsSoundHelp_music", sound.getMusicVolume(), &WSoundOptions::onMusicVolume,
         &musicSlider},
        {376, "optionsSound_speech", "optionsSoundHelp_speech", sound.getSpeechVolume(), &WSoundOptions::onSpeechVolume,
         &speechSlider},
    };
    // A title is 20 pixels high with its slider right below: top 204 puts the title at 204 to 224
    // and the 32 pixel slider at 224 to 256, clear of the next title at 261.
    for (const SliderRow& row : sliderRows) {
        new WOptionTitle(this, Rect(40, row.top, 445, row.top + 20), text(row.title), text(row.help));
        *row.slider = new WVolumeSlider(this, Point(30, row.top + 20), row.volume, EventCallback(this, row.onChange));
        (*row.slider)->helpText = text(row.help);
    }
    auto* defaults = new WQELButton(this, Point(30, 448), EventCallback(this, &WSoundOptions::onDefault),
                                    text("optionsMenu_default"), WQELButton::kMedium);
    defaults->helpText = text("optionsSoundHelp_default");
    userMusicBox = new WQELCheckBox(this, Point(275, 448), EventCallback(this, &WSoundOptions::onUserMusic),
                                    text("optionsSound_userMp3"), Options::instance().randomMp3);
    userMusicBox->helpText = text("optionsSoundHelp_userMp3");
}

WSoundOptions::~WSoundOptions() = default;

// The search does not stop at a match, so of two devices with the same name the later row is
// selected.
void WSoundOptions::selectStoredDevice() {
    const String& stored = Options::instance().soundDevice;
    const std::vector<WListItem*>& rows = deviceList->items();
    std::int32_t index = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (deviceNameOf(deviceList, rows[i]) == stored) index = static_cast<std::int32_t>(i);
    }
    deviceList->selectIndex(index, true);
}

void WSoundOptions::onDeviceSelected(Event*) {
    if (WListItem* row = deviceList->getSelected()) Options::instance().soundDevice = deviceNameOf(deviceList, row);
}

// The manager's provider index is used as the row number, which relies on the rows keeping the
// order of getProviderNames(). An index outside the list, such as -1, clears the selection.
void WSoundOptions::selectOpenProvider() {
    const std::int32_t index = soundManager().getOpenProviderIndex();
    if (index >= 0 && index < static_cast<std::int32_t>(providerList->items().size())) {
        providerList->selectIndex(index, true);
    } else {
        providerList->clearSelection(false);
    }
}

void WSoundOptions::onProviderSelected(Event*) {
    SoundManager& sound = soundManager();
    WListItem* row = providerList->getSelected();
    if (row == nullptr) return;
    // Row 0 closes 3D; a provider that will not open leaves it closed too, and says so.
    if (!sound.open3DProvider(sound.find3DProvider(rowTextOf(row)))) providerList->selectIndex(0, true);
    // The selection is read again instead of using row: after a failed open it is row 0, so
    // Options gets that name and not the one of the provider that was refused.
    if (WListItem* shown = providerList->getSelected()) Options::instance().provider = rowTextOf(shown);
}

// Options takes the value the manager reports after the change, not the slider's, so the two agree
// on what is stored. The other three volume handlers take the same steps.
void WSoundOptions::onMasterVolume(Event* event) {
    soundManager().setMasterVolume(sliderValueOf(event));
    Options::instance().masterVolume = soundManager().getMasterVolume();
}

void WSoundOptions::onSfxVolume(Event* event) {
    soundManager().setSfxVolume(sliderValueOf(event));
    Options::instance().sfxVolume = soundManager().getSfxVolume();
}

void WSoundOptions::onMusicVolume(Event* event) {
    soundManager().setMusicVolume(sliderValueOf(event));
    Options::instance().musicVolume = soundManager().getMusicVolume();
}

void WSoundOptions::onSpeechVolume(Event* event) {
    soundManager().setSpeechVolume(sliderValueOf(event));
    Options::instance().speechVolume = soundManager().getSpeechVolume();
}

// Reads the choice from Options, so a caller must store it there first. The manager has the new
// flag before any music is started. With own music off inside a running single-player game, only
// the stop happens here.
void WSoundOptions::switchUserMusic() {
    SoundManager& sound = soundManager();
    const bool own = Options::instance().randomMp3;
    sound.setRandomMp3(own);
    sound.stopMusic(true);
    // In a single-player game with own music off the game picks its music.
    if (own || !singlePlayerGameRunning()) sound.setMenuMusic(true);
}

void WSoundOptions::onUserMusic(Event*) {
    Options::instance().randomMp3 = userMusicBox->isChecked();
    switchUserMusic();
}

void WSoundOptions::onDefault(Event*) {
    Options& o = Options::instance();
    o.setSoundDefaults();
    // This has to come before the controls are refreshed, because the volumes and the open
    // provider are read back from the manager.
    o.applySound();
    selectStoredDevice();
    selectOpenProvider();
    SoundManager& sound = soundManager();
    // setValue() posts no event, so the truncated needle position is not written back: a volume of
    // 61 sits at pixel 226 and would return as 60.
    masterSlider->setValue(sound.getMasterVolume());
    sfxSlider->setValue(sound.getSfxVolume());
    musicSlider->setValue(sound.getMusicVolume());
    speechSlider->setValue(sound.getSpeechVolume());
    userMusicBox->setChecked(o.randomMp3, true);
    switchUserMusic();
}
