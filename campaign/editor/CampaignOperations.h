#pragma once
// The campaign editor's undo steps: the squad's position, one story
// location's position and one brush stroke on the grid's weights. Each asks
// the editor to repaint after it applies or reverts; the editor outlives its
// steps, which its undo stack drops with it. The brush settings belong to
// the program, so they outlive every editor window.

#include <cstdint>
#include <vector>

#include "engine/string/String.h"
#include "engine/undo/UndoManager.h"

class WWindow;

/// The brush the weight panels paint with; 5 each when the program starts.
struct CampaignBrush {
    std::int32_t width = 5;
    std::int32_t height = 5;
    std::int32_t strength = 5;
};

/// The program's one brush.
CampaignBrush& campaignBrush();
/// Back to the start values.
void resetCampaignBrushForTests();

/// Which weight list of a tile a stroke paints.
enum CampaignWeightKind : std::int32_t {
    SpecialWeights = 0,
    ForceWeights = 1,
    LandscapeWeights = 2,
};

class OperationChangePlayerPos final : public UndoOperation {
public:
    OperationChangePlayerPos(WWindow* editor, float newX, float newY, float oldX, float oldY);

    String name() const override { return String("Change Player Pos"); }
    std::int32_t size() const override { return 24; }
    bool isModification() const override { return true; }
    void apply() override;
    void revert() override;

private:
    float newX_, newY_, oldX_, oldY_;
    WWindow* editor_;
};

class OperationChangeCorePos final : public UndoOperation {
public:
    OperationChangeCorePos(WWindow* editor, std::int32_t coreIndex, std::int32_t newX, std::int32_t newY,
                           std::int32_t oldX, std::int32_t oldY);

    String name() const override { return String("Change Core Pos"); }
    std::int32_t size() const override { return 28; }
    bool isModification() const override { return true; }
    void apply() override;
    void revert() override;

private:
    void place(std::int32_t x, std::int32_t y);

    std::int32_t newX_, newY_, oldX_, oldY_;
    std::int32_t coreIndex_;
    WWindow* editor_;
};

class OperationChangeCampaignGrid final : public UndoOperation {
public:
    static constexpr std::int32_t kBaseSize = 53;

    /// The brush size is the program's brush at this moment; a negative size paints nothing.
    OperationChangeCampaignGrid(WWindow* editor, std::int32_t cellX, std::int32_t cellY, std::int32_t kind,
                                std::int32_t entryIndex, bool add);

    String name() const override { return String("Change Campaign Grid"); }
    std::int32_t size() const override;
    bool isModification() const override { return true; }
    /// Reads the brush strength now, so a redo paints with the strength set at that time.
    void apply() override;
    void revert() override;

    /// The weights the last apply found, by column and row of the rectangle.
    const std::vector<std::vector<std::int32_t>>& saved() const { return saved_; }

private:
    /// The painted weight of the cell, or null outside the grid or its list.
    static std::int32_t* weightAt(std::int32_t x, std::int32_t y, std::int32_t kind, std::int32_t entry);
    /// First column and the one past the last, likewise rows.
    std::int32_t firstColumn() const;
    std::int32_t endColumn() const;
    std::int32_t firstRow() const;
    std::int32_t endRow() const;

    std::int32_t cellX_, cellY_;
    std::int32_t width_, height_;
    std::int32_t kind_;
    std::int32_t entryIndex_;
    bool add_;
    std::vector<std::vector<std::int32_t>> saved_;
    WWindow* editor_;
};
