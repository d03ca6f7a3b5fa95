#include "common/DiscLocator.h"

#include <string_view>
#include <vector>

#include "common/Language.h"
#include "engine/file/FileDevice.h"
#include "engine/filemanager/FileManager.h"

std::int32_t DiscLocator::currentDisc_ = -1;
Dictionary DiscLocator::missionToDisc_;
String DiscLocator::cdPath_;
String DiscLocator::installType_;
DiscPrompt* DiscLocator::prompt_ = nullptr;

namespace {

/// Only these install types leave data on the discs; the comparison is exact.
bool needsDiscs(const String& installType) {
    const std::string_view type(installType.c_str(), installType.length());
    return type == "medium" || type == "small" || type == "large";
}

String discName(std::int32_t disc) {
    String name;
    name.format("cd%d", static_cast<int>(disc));
    return name;
}

}  // namespace

String DiscPrompt::picturePath(std::int32_t disc) {
    String path;
    path.format("gui/wait/wait%lld.jpg", static_cast<long long>(disc) + 1);
    return path;
}

bool DiscLocator::load() {
    Dictionary config;
    config.Load(String(kConfigPath));
    cdPath_ = config.Find(String("cdPath"));
    installType_ = config.Find(String("installType"));
    if (cdPath_.empty() || installType_.empty()) installType_ = String("full");
    missionToDisc_.clear();
    missionToDisc_.Load(String(kMissionTablePath));
    return true;
}

void DiscLocator::reset() { currentDisc_ = -1; }

std::int32_t DiscLocator::leadingNumber(const String& text) {
    std::int64_t value = 0;
    std::uint32_t i = 0;
    for (; i < text.length() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Too long for a disc number: treat it as none rather than wrap.
        if (value > INT32_MAX) return 0;
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t DiscLocator::discOfMission(const String& mission) {
    String value = missionToDisc_.Find(mission.lowered());
    std::int32_t disc = leadingNumber(value);
    if (disc == 0) {
        value = missionToDisc_.Find(value.lowered());
        disc = leadingNumber(value);
    }
    return disc;
}

bool DiscLocator::mountDisc(std::int32_t disc) {
    FileManager& files = fileManager();
    const String name = discName(disc);
    const String folder = FileManager::makePath(cdPath_, name, String());
    const String marker = FileManager::makePath(folder, name, String(".vol"));
    // The disc folder is where the search finds the marker: a relative cdPath
    // is looked up through the search folders, and the data folder mounted is
    // the one beside the marker found, not one below the process's folder.
    String markerPath;
    if (!locateOnDisk(marker, markerPath)) return false;
    if (disc == currentDisc_) return true;
    String discFolder;
    FileManager::splitPath(markerPath, &discFolder, nullptr, nullptr);
    files.mountFolder(FileManager::makePath(discFolder, String("core"), String()));
    currentDisc_ = disc;
    return true;
}

bool DiscLocator::locateOnDisk(const String& path, String& fullPath) {
    // Only a folder can be mounted, so a marker inside an archive does not count.
    std::vector<FileDevice*> devices;
    fileManager().listDevices(devices);
    for (FileDevice* device : devices) {
        if (device->fullPath(path, fullPath, true)) return true;
    }
    fullPath = String();
    return false;
}

String DiscLocator::promptMessage(std::int32_t disc, bool retry) {
    const Dictionary& texts = Language::interfaceTexts;
    String message;
    if (retry) message = "<Cr>" + texts.lookup(String("incorrectCD")) + "<C->\n";
    message += "\n" + texts.lookup(String("insertCD"));
    String titleKey;
    titleKey.format("titleCD%d", static_cast<int>(disc));
    message += " " + texts.lookup(titleKey);
    return message;
}

bool DiscLocator::requireDisc(WWindow* parent, const String& mission, bool noPrompt) {
    if (!needsDiscs(installType_)) return true;
    const std::int32_t disc = discOfMission(mission);
    if (disc == 0) return true;
    for (bool retry = false;; retry = true) {
        if (mountDisc(disc)) return true;
        if (noPrompt) return false;
        // Without a screen to ask with, the disc cannot be asked for.
        if (prompt_ == nullptr) return false;
        if (prompt_->ask(parent, disc, promptMessage(disc, retry)) == DiscPrompt::kCancel) return false;
    }
}

DiscPrompt* DiscLocator::setPrompt(DiscPrompt* prompt) {
    DiscPrompt* previous = prompt_;
    prompt_ = prompt;
    return previous;
}

void DiscLocator::resetForTests() {
    currentDisc_ = -1;
    missionToDisc_.clear();
    cdPath_ = String();
    installType_ = String();
    prompt_ = nullptr;
}
