#pragma once
// What the settings record asks of the running program, answered by the
// application: the display mode and windows, the sound manager, the language
// tables and the map's switches.

#include "common/LanguageOptionsServices.h"

class StandardApplication;

class ApplicationOptionsServices : public LanguageOptionsServices {
public:
    explicit ApplicationOptionsServices(StandardApplication& application) : application_(application) {}

    bool setDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bpp) override;
    void invalidateWindows() override;
    void setCursorMode(const String& mode) override;

    std::int32_t find3DProvider(const String& name) override;
    void open3DProvider(std::int32_t provider) override;
    void setRandomMp3(bool on) override;
    void setMp3Folder(const String& folder) override;
    void setMusicVolume(std::int32_t volume) override;
    void setSfxVolume(std::int32_t volume) override;
    void setMasterVolume(std::int32_t volume) override;
    void setSpeechVolume(std::int32_t volume) override;

    /// The map's drawing and view switches follow the record.
    void settingsChanged(const Options& options) override;

private:
    StandardApplication& application_;
};
