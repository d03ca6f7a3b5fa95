#pragma once
// The open and save dialog. It browses the file manager's one tree ("/" lists
// the device roots), shows the current folder's sub-folders and the files with
// the extension of the starting path, walks the tree by clicks or typed paths
// and leaves the chosen file relative to a device root.

#include <cstdint>

#include "engine/gui/WDialog.h"
#include "engine/object/Ref.h"
#include "engine/string/String.h"

class ButtonPressEvent;
class Event;
struct FolderListing;
class Image;
class WButton;
class WEditBox;
class WListBox;
class WText;

class WFileDialog : public WDialog {
public:
    WFileDialog(WWindow* parent, const String& title, const String& path, bool saveMode);
    ~WFileDialog() override;

    /// The dialog, then a sunken frame around the list.
    void draw(DrawContext& context) override;
    /// The name box takes the keys at once, before any click: the first
    /// typed letter starts its editing (over the offered name) and Enter
    /// takes the name as it stands. Other keys are the dialog's.
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;

    /// Enters the text as a path, component by component.
    void enterPath(const String& text);
    void goUp();
    void goToRoot();
    /// Opens the named sub-folder of the current folder.
    void openFolder(const String& name);
    /// Takes the file under the name: open closes, save asks before overwriting.
    void acceptFile(const String& name);

    /// An open dialog that also chooses folders: Open with no name typed takes the folder shown.
    void setChoosesFolder(bool on) { choosesFolder_ = on; }
    /// Takes the folder shown; at the device roots there is none to take.
    void acceptFolder();
    /// True once the dialog closed on a folder rather than a file.
    bool folderChosen() const { return folderChosen_; }

    void onUp(ButtonPressEvent* event);
    void onRoot(ButtonPressEvent* event);
    void onEnterButton(ButtonPressEvent* event);
    void onNameChanged(Event* event);
    void onFolderActivate(Event* event);
    void onFileSelect(Event* event);
    void onFileActivate(Event* event);

    const String& resultPath() const { return resultPath_; }
    const String& currentFolder() const { return currentFolder_; }
    const String& filterExtension() const { return filterExtension_; }
    bool touched() const { return touched_; }
    bool saveMode() const { return saveMode_; }
    WText* folderLabel() const { return folderLabel_; }
    WEditBox* nameBox() const { return nameBox_; }
    WListBox* listBox() const { return listBox_; }
    WText* typeLabel() const { return typeLabel_; }
    WButton* upButton() const { return upButton_; }
    WButton* rootButton() const { return rootButton_; }
    /// "Open" or "Save".
    WButton* enterButton() const { return enterButton_; }
    WButton* cancelButton() const { return cancelButton_; }

private:
    /// Lists the current folder again.
    void refresh();
    /// The current folder as listed, clicked and typed into: one way of finding its entries.
    void listCurrentFolder(FolderListing& listing) const;
    /// Follows one typed component; false stops the walk.
    bool processComponent(const String& component, bool last);
    /// A bare name fit to become a file of the current folder.
    bool isPlainName(const String& name) const;
    /// The current folder's sub-folder of the name as listed: at the root a
    /// drive ("/C:/") or a folder of the data tree ("tiles/").
    String childFolder(const String& name) const;
    /// Whether the current folder lists the name (folder or file, case aside).
    bool listsName(const String& name) const;

    WText* folderLabel_ = nullptr;
    WEditBox* nameBox_ = nullptr;
    WListBox* listBox_ = nullptr;
    WText* typeLabel_ = nullptr;
    WButton* upButton_ = nullptr;
    WButton* rootButton_ = nullptr;
    WButton* enterButton_ = nullptr;
    WButton* cancelButton_ = nullptr;
    String resultPath_;
    String currentFolder_;
    String filterExtension_;
    bool touched_ = false;
    bool choosesFolder_ = false;
    bool folderChosen_ = false;
    bool saveMode_;
    Ref<Image> fileImage_;
    Ref<Image> folderImage_;
    Ref<Image> folderUpImage_;
};

/// The open dialog over the folder (relative to the data) for files of the
/// extension (without '.'): the folder becomes the one shown when Open is
/// pressed with no name, or the folder of a file opened; false when cancelled.
bool chooseFolderBox(WWindow* parent, String& folder, const String& title, const String& extension);

/// Takes the first component off the path ('\' counts as '/'); the path keeps the rest.
String takeFirstPathComponent(String& path);
