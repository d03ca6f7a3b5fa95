// The entity editor's folder tools: a text table of chosen fields of every
// template of one type under a folder, and the re-save of every template of
// a folder in the current format with its template paths made data-tree
// paths. Both write through the file manager only.
#include <unordered_set>

#include "common/FileProcessor.h"
#include "common/ToolBarParam.h"
#include "common/WQELStatus.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/SaveFile.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/TOStream.h"
#include "engine/style/Style.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/widgets/WToolBar.h"
#include "sprite/entity_editor/WEntityBool.h"
#include "sprite/entity_editor/WEntityEditor.h"

namespace {

// Runs two jobs over the ".ent" files below a chosen folder: printing a table and saving the
// templates again. Both use walkTemplates, which hands one path at a time to a step whose result
// says whether to go on. The print step is a plain function, so it takes type, columns and stream
// from a shared record that printFolder fills beforehand. Each template becomes a live entity for
// the time it is handled, is found by handle and is removed afterwards.
const char* const kFolderToolSource = "sprite/wentity_editor";

/// The folder print under way: the sample's type, the chosen columns and the open table.
struct FolderPrintRun {
    String className;
    std::vector<std::uint8_t> fieldFlags;
    // Borrowed from printFolder, where the stream is a local; null whenever no walk is running.
    TOStream* stream = nullptr;
};

// One record serves the whole program, so only one print can run at a time, and the last print's
// type and flags stay until printFolder replaces them.
FolderPrintRun& folderPrintRun() {
    static FolderPrintRun run;
    return run;
}

/// Writes the one line of a matching template; every file goes on.
bool printMatchingEntity(String& path) {
    FolderPrintRun& run = folderPrintRun();
    const EntityHandle handle = createEntityFromFile(path, -1);
    Entity* entity = liveEntity(handle);
    if (entity == nullptr) return true;
    // The flags were chosen from the sample's columns, so they are applied only to entities of the
    // same type.
    if (entity->className == run.className && run.stream != nullptr)
        entity->dumpText(*run.stream, run.fieldFlags, false);
    // Other types are removed too, or each of their files would leave a live entity behind.
    entity->remove();
    return true;
}

/// Runs the step over every ".ent" below the folder of the path, over a wait screen on the window.
void walkTemplates(WWindow* window, const String& pathInFolder, const FileProcessor::Operation& step) {
    String folder;
    FileManager::splitPath(pathInFolder, &folder, nullptr, nullptr);
    FileProcessor files(folder, String("ent"), true);
    auto* progress = new WQELStatus(window);
    progress->setText(String("Processing File"));
    files.process(step, *progress);
    // Closed before returning, so that a box the caller opens next can take input.
    progress->close(0);
}

}  // namespace

// ---- Field choice ------------------------------------------------------------

WEntityBool::WEntityBool(WWindow* parent, const Point& position, EntityHandle entity,
                         std::vector<std::uint8_t>* fieldFlags)
    : WDialog(parent, Rect(position.x, position.y, position.x + 280, position.y + 590),
              String("Select Fields to Print")),
      entity_(entity),
      fieldFlags_(fieldFlags) {
    const std::int32_t w = width();
    const std::int32_t h = height();
    new WButton(this, Rect(10, h - 25, 80, h - 5), EventCallback(this, &WWindow::closeOk), String("Ok"));
    new WButton(this, Rect(100, h - 25, 170, h - 5), EventCallback(this, &WWindow::closeCancel), String("Cancel"));
    // At 280 by 590 the rows span y 25 to 560 and the buttons 565 to 585.
    toolBar_ = new WToolBar(this, Rect(5, 25, w - 5, h - 30), EventCallback(this, &WEntityBool::onRowChanged), false);
    std::vector<ToolBarParam> rows;
    if (Entity* shown = liveEntity(entity_); shown != nullptr && fieldFlags_ != nullptr)
        shown->listDumpColumns(rows, *fieldFlags_);
    toolBar_->setParameters(rows, false);
}

WEntityBool::~WEntityBool() = default;

void WEntityBool::draw(DrawContext& context) {
    WDialog::draw(context);
    if (Style* look = style()) {
        const Rect r = toolBar_->rect();
        look->drawSunkenFrame(context, Rect(r.left - 2, r.top - 2, r.right + 2, r.bottom + 2), false);
    }
}

// Each toggle changes the caller's flags at once, so Cancel doesn't take it back; the print
// methods below don't use the flags unless the dialog was accepted.
void WEntityBool::onRowChanged(ToolBarParamChangedEvent* event) {
    Entity* shown = liveEntity(entity_);
    if (event == nullptr || shown == nullptr || fieldFlags_ == nullptr) return;
    shown->toggleDumpColumn(*fieldFlags_, event->index);
}

bool chooseFieldsToPrint(WWindow* parent, EntityHandle entity, std::vector<std::uint8_t>& fieldFlags) {
    auto* dialog = new WEntityBool(parent, Point(10, 10), entity, &fieldFlags);
    return dialog->execute() == DialogResult::kOk;
}

// ---- Printing ----------------------------------------------------------------

void WEntityEditor::printFolder(Event* event) {
    (void)event;
    String samplePath("entities/.ent");
    if (!openFileBox(this, samplePath, String("entity to print"))) return;
    const EntityHandle sampleHandle = createEntityFromFile(samplePath, -1);
    Entity* sample = liveEntity(sampleHandle);
    if (sample == nullptr) return;
    FolderPrintRun& run = folderPrintRun();
    run.className = sample->className;
    // The record may still hold the flags of an earlier print, chosen for another type.
    run.fieldFlags.clear();
    String tablePath("entities/.txt");
    const bool chosen =
        chooseFieldsToPrint(this, sampleHandle, run.fieldFlags) && saveFileBox(this, tablePath, String("Save As"));
    // Cancelling either box skips the writing but not the removal of the sample below.
    if (chosen) {
        saveFileBytes(this, tablePath, [&](File& file) {
            TOStream out(true, &file);
            // Goes first so that it heads the table; the sample's own file lies in the folder and
            // is met again by the walk.
            sample->dumpText(out, run.fieldFlags, true);
            run.stream = &out;
            walkTemplates(this, samplePath, printMatchingEntity);
            // The stream ends with this lambda, so the shared pointer must not outlive it.
            run.stream = nullptr;
            return !out.failed();
        });
    }
    if (Entity* stillThere = liveEntity(sampleHandle)) stillThere->remove();
}

void WEntityEditor::printCurrentEntity() {
    Entity* current = currentEntity();
    if (current == nullptr) return;
    std::vector<std::uint8_t> flags;
    if (!chooseFieldsToPrint(this, entity, flags)) return;
    String tablePath("entities/.txt");
    if (!saveFileBox(this, tablePath, String("Save As"))) return;
    saveFileBytes(this, tablePath, [&](File& file) {
        TOStream out(true, &file);
        // Looked up again because two boxes have run since the first lookup. This is the editor's
        // own entity, so it isn't removed afterwards.
        if (Entity* still = currentEntity()) still->dumpText(out, flags, false);
        return !out.failed();
    });
}

// ---- Batch update ------------------------------------------------------------

String normaliseTemplatePath(const String& path) {
    // "/<drive>:/qel/core/" is 13 characters; the drive letter may be any.
    if (path.length() >= 13 && path.c_str()[0] == '/' && path.substr(2, 11).compareNoCase(String(":/qel/core/")) == 0)
        return path.substr(13);
    // A path without the prefix, such as "entities/a.ent", comes back unchanged;
    // "/c:/qel/core/entities/a.ent" has been cut to that same path above.
    return path;
}

namespace {

// Fixes the entity and then whatever is attached to it, depth first, with one visited set for the
// whole walk. A path that doesn't begin with "entities", in whatever letter case, is only warned
// about: "/d:/art/a.ent" stays as it is and the walk goes on. topPath lets the warning name the
// file being updated.
void fixTemplatePathsOnce(EntityHandle handle, const String& topPath, std::unordered_set<std::uint32_t>& visited) {
    Entity* entity = liveEntity(handle);
    // Attachments point back (an inventory names its owner): each entity once.
    if (entity == nullptr || !visited.insert(handle.raw()).second) return;
    if (!entity->entPath.empty()) {
        entity->entPath = normaliseTemplatePath(entity->entPath);
        if (entity->entPath.substr(0, 8).compareNoCase(String("entities")) != 0) {
            reportWarning(kFolderToolSource, __LINE__, "Failed to update entity: %s", topPath.c_str());
            reportWarning(kFolderToolSource, __LINE__, "Failure caused by: %s", entity->entPath.c_str());
        }
    }
    EntityHandleList attached;
    entity->collectAttached(attached);
    for (const EntityHandle item : attached) fixTemplatePathsOnce(item, topPath, visited);
}

}  // namespace

void fixTemplatePaths(EntityHandle handle, const String& topPath) {
    std::unordered_set<std::uint32_t> visited;
    fixTemplatePathsOnce(handle, topPath, visited);
}

// Loads the template, fixes its paths and writes it back to the same file. The result tells the
// walk whether to go on: an unreadable file is reported and passed over with true, while a failed
// write returns false with the reason in whyNotWritten.
bool updateEntityFile(const String& path, String& whyNotWritten) {
    whyNotWritten = String();
    const String normalised = normaliseTemplatePath(path);
    const EntityHandle handle = createEntityFromFile(path, -1);
    Entity* entity = liveEntity(handle);
    if (entity == nullptr) {
        reportWarning(kFolderToolSource, __LINE__, "could not open entity file %s", path.c_str());
        return true;
    }
    // The top entity's path comes from where its file lies, not from what was stored in it.
    entity->entPath = normalised;
    fixTemplatePaths(handle, path);
    whyNotWritten = writeSaveFile(path, [handle](const String& at) { return saveEntityToFile(at, handle); });
    if (!whyNotWritten.empty())
        reportWarning(kFolderToolSource, __LINE__, "could not save entity file %s", path.c_str());
    if (Entity* still = liveEntity(handle)) still->remove();
    return whyNotWritten.empty();
}

void WEntityEditor::updateFolder(Event* event) {
    (void)event;
    // The walk overwrites the templates in place, so this question comes before a folder is
    // chosen.
    const std::int32_t answer =
        messageBox(this, String("Wait!"), String("Have you made a backup of all entities you are updating?"),
                   DialogResult::kYes | DialogResult::kNo);
    if (answer != DialogResult::kYes) return;
    String path("entities/.ent");
    if (!openFileBox(this, path, String("Select dir to convert"))) return;
    String failedPath;
    String why;
    walkTemplates(this, path, [&](String& file) {
        // Set before the update, so that when a failed write stops the walk it names the file
        // concerned.
        failedPath = file;
        return updateEntityFile(file, why);
    });
    // After the wait screen: the box must take the author's answer.
    if (!why.empty()) failedWriteBox(this, failedPath, why);
}
