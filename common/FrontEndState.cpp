/*
 * Keeps the front end's process-wide state and turns save names into paths on drive C.
 */
#include "common/FrontEndState.h"

#include <string>
#include <utility>

#include "common/Language.h"
#include "engine/filemanager/FileManager.h"

namespace {

// Built on the first call, so an opener can be set even during another source file's static
// initialisation.
std::function<void()>& titleMenuOpener() {
    static std::function<void()> opener;
    return opener;
}

/// A name that stays inside drive C's folder: no separator, no climb.
bool isPlainQuickSaveName(const String& name) {
    if (name.empty()) return false;
    const std::string text = name.c_str();
    if (text.find_first_of("/\\:") != std::string::npos) return false;
    // Two dots anywhere are refused, so even a..b falls back to quicksave.
    return text.find("..") == std::string::npos;
}

}  // namespace

FrontEndState& frontEndState() {
    static FrontEndState state;
    return state;
}

void openTitleMenu() {
    if (titleMenuOpener()) titleMenuOpener()();
}

void setTitleMenuOpener(std::function<void()> opener) { titleMenuOpener() = std::move(opener); }

String quickSavePath() {
    const String name = Language::gameTexts.Find(String("mission_quickSaveFile"));
    return FileManager::makePath(String("/c:/"), isPlainQuickSaveName(name) ? name : String("quicksave"),
                                 String("sav"));
}

String savedGamePathOf(const String& given) {
    const std::string text = given.c_str();
    // For example slot.sav becomes /c:/slot.sav, while d:slot.sav stays as given; an empty name
    // stays empty instead of becoming the bare drive root.
    if (text.empty() || text[0] == '/' || text[0] == '\\' || text.find(':') != std::string::npos) return given;
    return String("/c:/") + given;
}
