/*
 * Shows the properties of the selected entity and turns each edited row into an undo step. refresh
 * carries values from the entity to the toolbar; a toolbar change comes back through
 * onParamChanged, and OperationEntityEdit writes it to the entity and to the row. Window and step
 * both reach the entity through the front of the shared selection and keep no pointer to it.
 */
#include "editor/WEditorEditWindow.h"

#include <memory>
#include <vector>

#include "editor/EditorState.h"
#include "editor/WEditorEntityWindow.h"
#include "editor/WEditorMain.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WText.h"
#include "engine/style/Style.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/widgets/WToolBar.h"
#include "game/world/World.h"

namespace {

/// The first selected entity when it lives; null otherwise.
Entity* firstSelectedLiveEntity() {
    if (editorstate::selectedEntities.empty()) return nullptr;
    return liveEntity(editorstate::selectedEntities.front());
}

/// "Player: " and the owner's name, or empty when the index names no player.
String ownerLine(const Entity* entity) {
    if (entity == nullptr || theWorld == nullptr) return String();
    const std::int32_t index = entity->playerIndex;
    if (index < 0 || static_cast<std::size_t>(index) >= theWorld->players.size()) return String();
    return String("Player: ") + editorPlayerName(index);
}

}  // namespace

WEditorEditWindow::WEditorEditWindow(WWindow* parent, const Rect& rect) : WWindow(parent, rect) {
    const std::int32_t w = width();
    playerText_ = new WText(this, Rect(6, 0, w - 6, 20), String(), 0);
    nameText_ = new WText(this, Rect(6, 20, w - 6, 40), String(), 0);
    toolBar_ = new WToolBar(this, Rect(), EventCallback(this, &WEditorEditWindow::onParamChanged), true);
    // The toolbar was made with an empty rectangle and gets its real one here.
    layout();
}

WEditorEditWindow::~WEditorEditWindow() = default;

void WEditorEditWindow::layout() {
    if (toolBar_ != nullptr) toolBar_->setRect(Rect(6, 46, width() - 6, height() - 6));
}

void WEditorEditWindow::draw(DrawContext& context) {
    // The frame lies two pixels outside the toolbar: with the toolbar's top at 46 it starts at 44,
    // still below the name line that ends at 40.
    const Rect& r = toolBar_->rect();
    controls::styleOf(*this).drawSunkenFrame(context, Rect(r.left - 2, r.top - 2, r.right + 2, r.bottom + 2), false);
}

void WEditorEditWindow::refresh() {
    String playerLine;
    String nameLine;
    std::vector<ToolBarParam> rows;
    // With none or several selected, the lines and rows stay empty, and setting them below clears
    // what was shown before.
    if (editorstate::selectedEntities.size() == 1) {
        // A stale handle reads as the null entity; only a live one shows its fields.
        if (Entity* entity = firstSelectedLiveEntity()) {
            nameLine = entity->getClassType().sharedClassName() + ": " + entity->displayName;
            entity->describe(rows, true);
            playerLine = ownerLine(entity);
        }
    }
    toolBar_->setParameters(rows, false);
    playerText_->setText(playerLine);
    nameText_->setText(nameLine);
}

// Unlike refresh, this also names an owner when several entities are selected, taking the first.
void WEditorEditWindow::refreshPlayerLine() { playerText_->setText(ownerLine(firstSelectedLiveEntity())); }

void WEditorEditWindow::onParamChanged(Event* event) {
    auto* change = dynamic_cast<ToolBarParamChangedEvent*>(event);
    if (change == nullptr || editorstate::editorMain == nullptr) return;
    // The push applies the step, so the owner line is read afterwards and shows a player the edit
    // may have changed.
    editorstate::editorMain->undoManager.push(std::make_unique<OperationEntityEdit>(change->index, change->param));
    refreshPlayerLine();
    editorstate::editorMain->invalidate();
}

// ---- OperationEntityEdit ------------------------------------------------------------

OperationEntityEdit::OperationEntityEdit(std::int32_t paramIndex, const ToolBarParam& newValue)
    : paramIndex_(paramIndex), newValue_(newValue) {
    // The step can outlive the row, so its copy must not keep the row's editor pointer.
    newValue_.editor = nullptr;
    oldValue_.type = newValue_.type;
}

// Each direction stores the value it replaces. Changing 100 to 150 leaves 100 in oldValue_; revert
// writes 100 back and captures 150 in newValue_, ready for the next apply.
void OperationEntityEdit::apply() { exchange(newValue_, oldValue_); }

void OperationEntityEdit::revert() { exchange(oldValue_, newValue_); }

void OperationEntityEdit::exchange(const ToolBarParam& value, ToolBarParam& replaced) {
    // With the entity gone the step does nothing: the null entity takes no values.
    Entity* entity = firstSelectedLiveEntity();
    if (entity == nullptr) return;
    ToolBarParam previous;
    previous.type = value.type;
    entity->applyProperty(paramIndex_, value, previous, true);
    // After a revert this record becomes newValue_, whose label name() reads, so the label has to
    // travel with it.
    previous.label = value.label;
    replaced = previous;
    replaced.editor = nullptr;
    if (editorstate::editorMain != nullptr) {
        if (WEditorEditWindow* window = editorstate::editorMain->editWindow())
            window->toolBar()->setParamValue(paramIndex_, value);
    }
    if (theWorld != nullptr) entity->changeStamp = theWorld->nextChangeStamp();
}
