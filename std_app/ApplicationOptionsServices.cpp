/*
 * Passes requests from the settings on to the running program: display and window requests go to
 * the application, sound requests to the sound manager. A change of the settings is copied into
 * the option objects that the map and the renders read.
 */
#include "std_app/ApplicationOptionsServices.h"

#include "engine/map/MapEditorHooks.h"
#include "engine/map/MapViewOptions.h"
#include "engine/render/RenderOptions.h"
#include "engine/sound/SoundManager.h"
#include "std_app/MapSettings.h"
#include "std_app/StandardApplication.h"

bool ApplicationOptionsServices::setDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bpp) {
    return application_.setDisplayMode(width, height, bpp);
}

void ApplicationOptionsServices::invalidateWindows() {
    // Settings are loaded before init builds the window manager, so there may be none yet and the
    // request is dropped. For the cursor, init sets the mode itself once the windows exist.
    if (WWindowManager* windows = application_.windowManager()) windows->invalidate();
}

void ApplicationOptionsServices::setCursorMode(const String& mode) {
    if (WWindowManager* windows = application_.windowManager()) windows->setCursorMode(mode);
}

std::int32_t ApplicationOptionsServices::find3DProvider(const String& name) {
    return soundManager().find3DProvider(name);
}

void ApplicationOptionsServices::open3DProvider(std::int32_t provider) { soundManager().open3DProvider(provider); }
void ApplicationOptionsServices::setRandomMp3(bool on) { soundManager().setRandomMp3(on); }
void ApplicationOptionsServices::setMp3Folder(const String& folder) { soundManager().setMp3Folder(folder); }
void ApplicationOptionsServices::setMusicVolume(std::int32_t volume) { soundManager().setMusicVolume(volume); }
void ApplicationOptionsServices::setSfxVolume(std::int32_t volume) { soundManager().setSfxVolume(volume); }
void ApplicationOptionsServices::setMasterVolume(std::int32_t volume) { soundManager().setMasterVolume(volume); }
void ApplicationOptionsServices::setSpeechVolume(std::int32_t volume) { soundManager().setSpeechVolume(volume); }

// Both copies run on each change, whichever setting it was.
void ApplicationOptionsServices::settingsChanged(const Options& options) {
    copyMapSettings(options, MapDrawOptions::current(), MapViewOptions::current());
    copyRenderSettings(options, RenderOptions::current());
}
