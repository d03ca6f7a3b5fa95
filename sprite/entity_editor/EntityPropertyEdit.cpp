// The entity editor's property rows: each change is an undo step that
// records values only and finds its entity again by handle, and the preview
// follows the sprite and colour fields.
#include <algorithm>
#include <memory>

#include "common/ToolBarParam.h"
#include "engine/filemanager/FileManager.h"
#include "engine/stream/BIStream.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/widgets/WToolBar.h"
#include "sprite/WSpriteBox.h"
#include "sprite/entity_editor/OperationToolBarChange.h"
#include "sprite/entity_editor/WEntityEditor.h"

namespace {

constexpr std::int32_t kSpriteRead = 1;

/// The sprite of the path, or an empty one when the file is missing or not a sprite.
Ref<Sprite> readPreviewSprite(const String& path) {
    Ref<Sprite> sprite = makeRef<Sprite>();
    if (path.empty()) return sprite;
    Ref<File> file = fileManager().openRef(path, kSpriteRead);
    if (!file) return sprite;
    BIStream in(true, file.get());
    sprite->read(in);
    if (in.failed()) return makeRef<Sprite>();
    // The on-demand loader reads the shown animation from the sprite's own file.
    sprite->setFileName(path);
    return sprite;
}

/// The preview follows a sprite path and the colour records.
void previewFollowUp(WEntityEditor* editor, const ToolBarParam& value) {
    if (editor == nullptr) return;
    if (value.type == ToolBarParam::SpriteBrowser && WEntityEditor::showSprite) editor->loadPreviewSprite();
    if (value.type == ToolBarParam::SegmentColorPicker) editor->copyColours();
}

}  // namespace

// ---- OperationToolBarChange --------------------------------------------------

OperationToolBarChange::OperationToolBarChange(std::int32_t row, const ToolBarParam& newValue, EntityHandle entity,
                                               WEntityEditor* editor)
    : row_(row), newValue_(newValue), entity_(entity), editor_(editor) {
    newValue_.editor = nullptr;
    oldValue_.type = newValue_.type;
}

String OperationToolBarChange::name() const { return newValue_.label + " Change"; }

std::int32_t OperationToolBarChange::size() const { return static_cast<std::int32_t>(sizeof(*this)); }

void OperationToolBarChange::apply() { exchange(newValue_, oldValue_); }

void OperationToolBarChange::revert() { exchange(oldValue_, newValue_); }

void OperationToolBarChange::exchange(const ToolBarParam& value, ToolBarParam& replaced) {
    // A step on an entity that no longer lives does nothing: the null entity takes no values.
    Entity* entity = liveEntity(entity_);
    if (entity == nullptr) return;
    ToolBarParam previous;
    previous.type = value.type;
    entity->applyProperty(row_, value, previous, false);
    previous.label = value.label;
    ToolBarParam shown = value;
    if (value.type == ToolBarParam::InventoryList) {
        // The row shows the inventory as the entity holds it after the change.
        ToolBarParam held;
        held.type = value.type;
        entity->applyProperty(row_, value, held, false);
        shown = held;
        shown.label = value.label;
    }
    replaced = previous;
    replaced.editor = nullptr;
    if (editor_ != nullptr && editor_->toolBar() != nullptr) editor_->toolBar()->setParamValue(row_, shown);
    previewFollowUp(editor_, value);
}

// ---- Rows and preview --------------------------------------------------------

void WEntityEditor::refreshProperties() {
    Entity* current = currentEntity();
    std::vector<ToolBarParam> rows;
    if (current != nullptr) current->describe(rows, false);
    toolBar_->getExpandedGroups(openGroups);
    toolBar_->setParameters(rows, true);
    toolBar_->expandGroups(openGroups);
    if (showSprite && current != nullptr) {
        // A character chooses its sprite from its appearance.
        if (current->isActor()) current->setSprite(String());
        loadPreviewSprite();
    }
    copyColours();
}

void WEntityEditor::loadPreviewSprite() {
    Entity* current = currentEntity();
    const Ref<Sprite> sprite = readPreviewSprite(current != nullptr ? current->spritePath : String());
    spriteBox_->setSprite(sprite.get());
    // The wire box stands on the sprite's foot; an entity without a sprite has neither.
    const std::uint8_t* box = sprite->boundingBox();
    spriteBox_->setBoundingBox(box[0], box[1], box[2]);
    spriteBox_->setFootPosition(sprite->footPosition());
    spriteBox_->setFrame(0);
    const int found = sprite->findSequence(String("default"));
    spriteBox_->setSequence(found >= 0 ? found : 0);
    spriteBox_->invalidate();
}

void WEntityEditor::copyColours() {
    if (Entity* current = currentEntity()) {
        for (std::size_t n = 0; n < current->tints.size(); ++n) {
            spriteBox_->segmentColor[n] = current->tints[n].color;
            spriteBox_->segmentTintStrength[n] = current->tints[n].levelA;
            spriteBox_->segmentDesaturation[n] = current->tints[n].levelS;
        }
    }
    spriteBox_->invalidate();
}

bool WEntityEditor::choiceWasUnlisted(std::int32_t row) {
    Entity* current = currentEntity();
    if (current == nullptr || row < 0) return false;
    std::vector<ToolBarParam> rows;
    current->describe(rows, false);
    if (static_cast<std::size_t>(row) >= rows.size()) return false;
    const ToolBarParam& held = rows[static_cast<std::size_t>(row)];
    return held.type == ToolBarParam::PullDownList && !held.choices.empty() &&
           std::find(held.choices.begin(), held.choices.end(), held.choice) == held.choices.end();
}

void WEntityEditor::onPropertyChanged(ToolBarParamChangedEvent* event) {
    if (event == nullptr || currentEntity() == nullptr) return;
    const String label = event->param.label;
    if (choiceWasUnlisted(event->index)) {
        // The list showing a stored value it lacks took its first entry: that
        // is the row being shown, not the user's change, so it is no step.
        ToolBarParam previous;
        previous.type = event->param.type;
        currentEntity()->applyProperty(event->index, event->param, previous, false);
        return;
    }
    undoManager.push(std::make_unique<OperationToolBarChange>(event->index, event->param, entity, this));
    // These fields decide which of the others a character shows.
    if (label == "Gender" || label == "sex") refreshProperties();
}
