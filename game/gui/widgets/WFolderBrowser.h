#pragma once
// Picking a resource file from the data tree: WFolderBrowserDialog lists a
// folder's sub-folders and the files of one extension and walks down and up
// the tree; WBrowserWindow is the property row's path field (an edit box and
// a "..." button that opens the dialog in the folder of the path).
//
// The dialog never lists outside the data tree: a folder that is absolute,
// names a drive, climbs with ".." or leads out through a symbolic link is
// refused like a folder that cannot be read.

#include <cstdint>

#include "engine/gui/WDialog.h"
#include "engine/object/Ref.h"

class ButtonPressEvent;
class Image;
class TextChangedEvent;
class WButton;
class WEditBox;
class WListBox;
class WindowEvent;

/// The resources a path field names.
enum BrowserKind : std::int32_t {
    kBrowseSprite = 0,
    kBrowseEntity = 1,
    kBrowseImage = 2,
    kBrowseMission = 3,
    kBrowseSound = 4,
};

class WFolderBrowserDialog : public WDialog {
public:
    /// What execute answers after "Dir" closed the dialog on a picked file.
    static constexpr std::int32_t kChooseFolderResult = 8392;

    /// Folders end with '/'; the extension begins with '.'.
    WFolderBrowserDialog(WWindow* parent, const String& title, const String& rootFolder, const String& startFolder,
                         const String& extension);
    ~WFolderBrowserDialog() override;

    void draw(DrawContext& context) override;

    /// Lists the current folder; a folder that cannot be listed keeps the old items and warns.
    void refill();
    /// One folder up, never above the root folder.
    void goUp(ButtonPressEvent* event);
    /// Closes with 8392 once a file was picked ("Dir").
    void chooseFolder(ButtonPressEvent* event);
    void enterFolder(WindowEvent* event);
    void pickFile(WindowEvent* event);
    void pickFileAndClose(WindowEvent* event);

    const String& rootFolder() const { return rootFolder_; }
    const String& currentFolder() const { return currentFolder_; }
    const String& extension() const { return extension_; }
    /// The picked file's path; empty until a file is picked.
    const String& result() const { return result_; }
    WListBox* listBox() const { return list_; }
    WButton* upButton() const { return upButton_; }
    /// Null except in a dialog of entity templates.
    WButton* dirButton() const { return dirButton_; }
    WButton* closeButton() const { return closeButton_; }
    Image* folderIcon() const { return folderIcon_.get(); }
    Image* fileIcon() const { return fileIcon_.get(); }

private:
    /// The item's text when the event names one of the list's items.
    bool itemTextOf(WindowEvent* event, String& text) const;

    Ref<Image> folderIcon_;
    Ref<Image> fileIcon_;
    WListBox* list_ = nullptr;
    WButton* upButton_ = nullptr;
    WButton* dirButton_ = nullptr;
    WButton* closeButton_ = nullptr;
    String rootFolder_;
    String currentFolder_;
    String extension_;
    String result_;
};

/// Whether a folder or file may be listed, read or written: a data path
/// (isSafeDataPath; empty is the tree's top) kept below the data tree's
/// roots when links are followed.
bool isFolderInsideDataTree(const String& folder);

class WBrowserWindow : public WWindow {
public:
    WBrowserWindow(WWindow* parent, const Rect& rect, const String& path, const EventCallback& onChange,
                   BrowserKind kind);
    /// Forgets the callback.
    ~WBrowserWindow() override;

    void draw(DrawContext& context) override;
    /// Puts the path into the edit box without notifying.
    void setText(const String& text) override;

    /// A finished edit posts the typed path when it lies in the data tree;
    /// any other path gives way to the last one accepted.
    void onTextEdited(TextChangedEvent* event);
    /// Opens the dialog in the folder of the path; a double-clicked file becomes the path and is posted.
    void browse(ButtonPressEvent* event);

    /// The edit box's text.
    const String& path() const;
    BrowserKind kind() const { return kind_; }
    WEditBox* editBox() const { return editBox_; }
    WButton* browseButton() const { return browseButton_; }

private:
    BrowserKind kind_;
    WEditBox* editBox_ = nullptr;
    WButton* browseButton_ = nullptr;
    EventCallback onChange_;
    String accepted_;
};
