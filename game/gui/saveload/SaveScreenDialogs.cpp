/*
 * Gives the save screens their dialogs as replaceable functions, along with helpers for names,
 * paths and list rows. The functions sit in one static set, built from the game's own boxes on
 * first use and handed out by reference, so a replacement lasts until the reset. acceptName
 * reports a refused name through that set.
 */
#include "game/gui/saveload/SaveScreenDialogs.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "common/Language.h"
#include "common/WQELControls.h"
#include "common/WQELMessageBox.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/WListBox.h"

namespace {

SaveScreenDialogs gameSaveScreenDialogs() {
    SaveScreenDialogs dialogs;
    dialogs.askName = [](WWindow* over, const String& start, String& typed) {
        auto* box = new WQELInputBox(over, start, String(), String("saveLoad_description"));
        if (box->execute() != qelbox::kOk) return false;
        // Written after OK alone, so a cancelled box leaves the caller's string unchanged.
        typed = box->editBox->getText();
        return true;
    };
    dialogs.confirm = [](WWindow* over, const String& question) {
        return qelMessageBox(over, question, qelbox::kYes | qelbox::kNo) == qelbox::kYes;
    };
    dialogs.showError = [](WWindow* over, const String& message) { qelErrorBox(over, message); };
    return dialogs;
}

SaveScreenDialogs& currentSaveScreenDialogs() {
    static SaveScreenDialogs dialogs = gameSaveScreenDialogs();
    return dialogs;
}

}  // namespace

SaveScreenDialogs& saveScreenDialogs() { return currentSaveScreenDialogs(); }

void resetSaveScreenDialogs() { currentSaveScreenDialogs() = gameSaveScreenDialogs(); }

namespace savescreen {

String text(const char* key) { return Language::interfaceTexts.Find(String(key)); }

bool acceptName(WWindow* over, const String& name, const String& path) {
    const std::string typed(name.c_str(), name.length());
    // Too long for the host counts as invalid too: such a file could never be written.
    if (typed.find_first_of(kForbiddenNameCharacters) != std::string::npos || !FileManager::nameFits(path)) {
        saveScreenDialogs().showError(over, text("save_invalidFileName") + String(kForbiddenNameCharacters));
        return false;
    }
    // An empty name holds no forbidden character, so it gets past the first check and is caught
    // here with its own message.
    if (typed.empty()) {
        saveScreenDialogs().showError(over, text("save_noFileName"));
        return false;
    }
    return true;
}

String withName(const String& text, const String& name) {
    std::string out(text.c_str(), text.length());
    const std::string marker = "<name>";
    const std::string replacement(name.c_str(), name.length());
    // The search goes on behind the inserted name, so a name that itself contains "<name>" is not
    // expanded again and the loop ends.
    for (std::size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at + replacement.size())) {
        out.replace(at, marker.size(), replacement);
    }
    return String(out.c_str());
}

String namePart(const String& path) {
    const std::string whole(path.c_str(), path.length());
    const std::size_t slash = whole.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
    // The last dot counts: "saves/a.b.sav" gives "a.b".
    const std::size_t dot = name.rfind('.');
    return String((dot == std::string::npos ? name : name.substr(0, dot)).c_str());
}

bool samePath(const String& a, const String& b) {
    if (a.length() != b.length()) return false;
    for (std::size_t i = 0; i < a.length(); ++i) {
        // toupper is undefined for negative values, which a plain char may hold, hence the casts.
        if (std::toupper(static_cast<unsigned char>(a.c_str()[i])) !=
            std::toupper(static_cast<unsigned char>(b.c_str()[i])))
            return false;
    }
    return true;
}

void removeReplaced(const String& replaced, const String& written) {
    // Paths that differ only in case count as the same file, so the save just written is not
    // removed.
    if (!replaced.empty() && !samePath(replaced, written)) fileManager().remove(replaced);
}

void refillAfterDelete(WListBox& list, const std::function<void()>& fill) {
    const std::int32_t selected = list.getSelectedIndex();
    const std::int32_t top = list.getTopIndex();
    fill();
    const auto count = static_cast<std::int32_t>(list.items().size());
    // Deleting the last of five rows leaves index 4 with four rows, so it becomes 3; no selection,
    // -1, becomes 0.
    if (count > 0) list.selectIndex(std::clamp(selected, 0, count - 1), false);
    list.setTopIndex(top);
}

}  // namespace savescreen
