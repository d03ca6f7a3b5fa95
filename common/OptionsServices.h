#pragma once
// What the settings record asks of the subsystems it configures: the display
// and window tree, the sound manager, the language tables and the map. The application
// shell installs an implementation once those exist; until then every call
// does nothing.

#include <cstdint>

#include "engine/string/String.h"

class Options;

class OptionsServices {
public:
    virtual ~OptionsServices() = default;

    // Display and windows.
    /// False when the display refused the mode.
    virtual bool setDisplayMode(std::int32_t /*width*/, std::int32_t /*height*/, std::int32_t /*bpp*/) { return true; }
    virtual void invalidateWindows() {}
    virtual void setCursorMode(const String& /*mode*/) {}

    // Sound manager.
    /// The 3D provider of that name, or -1 when there is none.
    virtual std::int32_t find3DProvider(const String& /*name*/) { return -1; }
    virtual void open3DProvider(std::int32_t /*provider*/) {}
    virtual void setRandomMp3(bool /*on*/) {}
    virtual void setMp3Folder(const String& /*folder*/) {}
    virtual void setMusicVolume(std::int32_t /*volume*/) {}
    virtual void setSfxVolume(std::int32_t /*volume*/) {}
    virtual void setMasterVolume(std::int32_t /*volume*/) {}
    virtual void setSpeechVolume(std::int32_t /*volume*/) {}

    // Language tables.
    /// Loads the localized text tables from the locale folder.
    virtual void loadLanguage(const String& /*localeFolder*/) {}
    /// On: the language's substitution table filters texts; off: no filter.
    virtual void setLanguageFilter(bool /*on*/) {}

    // Copies of settings kept below the settings record.
    /// The record was loaded or changed: whoever keeps a copy of its switches
    /// (the map's drawing and view switches) takes them again.
    virtual void settingsChanged(const Options& /*options*/) {}
};

/// The installed services (a do-nothing instance until one is installed).
OptionsServices& optionsServices();
/// Installs the services (not owned; null goes back to doing nothing); answers the previous ones.
OptionsServices* setOptionsServices(OptionsServices* services);
