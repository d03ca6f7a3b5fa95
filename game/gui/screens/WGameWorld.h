#pragma once
// The world view of the in-game main window: the map window over the area
// above the game bar, shown from the client's own player. It moves only when
// asked (keys, edges, a trigger's focus, the client's centring on the
// leader). Every frame it finds the entity under the mouse and labels it,
// chooses the cursor, and holds the texts that float over the world.

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

#include "engine/image/Color.h"
#include "game/entity/ActionResult.h"
#include "game/gui/map/WMapWindow.h"

class MapObjectCore;

class Client;
class Cursor;
class WPopupLine;
struct PlayerInfoHeader;

/// The floating lines of one entity, oldest first; the null entity's stack
/// collects warnings whose entity is gone or off the view.
struct EntityPopupStack {
    EntityHandle entity;
    std::list<WPopupLine*> lines;
    std::int32_t count = 0;
    /// 0: no limit. The limit of one addition governs the next.
    std::int32_t limit = 0;

    WPopupLine* addLine(WWindow* view, std::int32_t lineLimit);
};

/// The viewing player of a client: the World player whose network id is the
/// client's own player id; 0 when there is none.
class ClientMapViewer final : public MapViewer {
public:
    explicit ClientMapViewer(const Client& client) : client_(client) {}
    std::int32_t viewingPlayerNumber() const override;

    /// The developer's possess: the player number watched instead; -1: the client's own.
    std::int32_t possessed = -1;

private:
    const Client& client_;
};

/// The developer's one-shot click modes, process-wide: the next click in the
/// world view possesses a character or warps the selection there.
struct DeveloperClickModes {
    std::uint8_t possessPending = 0;
    std::uint8_t warpPending = 0;
    /// The character the developer profile window shows.
    EntityHandle profiledActor;
};
DeveloperClickModes& developerClickModes();

class WGameWorld : public WMapWindow {
public:
    /// The hover label colours and offsets.
    static constexpr std::uint32_t kInfoColour = 0xFF82BE46u;
    static constexpr std::uint32_t kMoveCostDelayMs = 500;
    /// Squared world distance below which a double click selects a squad mate too.
    static constexpr float kDoubleClickReachSquared = 100.0f;

    WGameWorld(WWindow* parent, Client& client, const Rect& rect);
    ~WGameWorld() override;

    /// A viewer without a squad (an observer, a watcher of computer players) sees everything.
    Player* sightPlayer() override;
    /// Where a fresh mission opens: the viewer's start position; a viewer
    /// without a squad (a watcher of computer sides) looks at the first
    /// living character of any side. False while no squad has spawned yet
    /// (the viewer's start stands in).
    bool centreOnStart();
    /// Glides to the entity and makes it the viewing player's current entity.
    void centreOnEntity(EntityHandle entity);
    /// The entity's position lies inside the view.
    bool showsEntity(EntityHandle entity);
    /// Where the hit chance label goes from the pointer: clear of the attack cursor.
    static Point chanceLabelOffset();
    /// The first selected squad unit becomes the viewing player's current entity; the camera stays.
    void onSelectionChanged() override;

    // ---- Hover, cursor and mouse ------------------------------------------------
    void draw(DrawContext& context) override;
    void tick() override;
    /// The enemies out of sight that hold the squad in turns: the view rings
    /// them where they stand (the red circle of an enemy), so the player can find them.
    std::vector<Entity*> unseenFightHolders();
    bool onMouseMove(const Point& point, std::uint16_t modifiers) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseDouble(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseWheel(const Point& point, float delta, std::uint16_t modifiers) override;
    void removeChild(WWindow* child) override;
    /// The entity the last draw found under the mouse: the top-most one, where
    /// a floor or roof drawn over it hides all but actors and vehicles.
    EntityHandle pickHoveredEntity();
    /// The cursor of the hover flags, the band and the target modes; null: the style's own.
    Cursor* chooseCursor();
    void updateCursor();
    /// The entity's text anchor lies within the view grown by 50 pixels.
    bool isEntityVisible(EntityHandle entity);
    /// The position's projection lies within the view shrunk by 10 pixels.
    bool isPointWellInside(const Vector3& position);
    /// A band wider or taller than the threshold is being dragged.
    bool bandCounts() const;

    // ---- Ground under the mouse (world units; false: nothing found) ---------------
    /// A tile drawn under the mouse may be walked on.
    bool walkableUnderCursor();
    /// +1 up, -1 down, 0: the top-most object is no stair or ladder.
    std::int32_t climbDirectionAtCursor();
    /// The top-most floor or roof, or where the stair or ladder drawn there leads.
    bool pickSurfacePoint(Vector3& point);
    /// The surface nearest the first selected unit's level.
    bool pickLevelPoint(Vector3& point);
    /// Where the stair or ladder that is the top-most object leads.
    bool pickClimbPoint(Vector3& point);
    /// The top of the staircase the tile belongs to (the bottom when the
    /// point lies below the unit), across flights that touch.
    void stairTarget(const MapObjectCore& tile, EntityHandle unit, Vector3& point);
    /// Beside the far end of the ladder; unchanged when no climbable tile is found.
    void ladderTarget(const MapObjectCore& tile, EntityHandle unit, Vector3& point);

    // ---- Click orders: each answers whether it queued (or handled) something -------
    /// Modifier bits the orders read; kRunBit is the dispatcher's own.
    static constexpr std::uint32_t kShiftBit = 0x0001;
    static constexpr std::uint32_t kControlBit = 0x0008;
    static constexpr std::uint32_t kAltBit = 0x0040;
    static constexpr std::uint32_t kRunBit = 0x0800;
    /// Talk reaches members closer than 100 units (squared).
    static constexpr float kTalkReachSquared = 10000.0f;

    /// The developer's warp: the selection placed on the ground under the
    /// mouse, outside the commands; it ends the game's replay. Not in multiplayer.
    void warpSelection();
    /// A mouse release turned into one order.
    void dispatchClick(const Point& point, std::uint8_t button, std::uint32_t modifiers, bool forceRun);
    /// The modifier word with the run bit rewritten from Shift, the force flag and "game.runMode".
    static std::uint32_t withRunBit(std::uint32_t modifiers, bool forceRun);
    /// Whether the unit runs under the rewritten modifiers.
    static bool runsFor(Entity& unit, std::uint32_t modifiers);
    bool orderAttack(EntityHandle target, std::uint32_t modifiers);
    /// Fires at the centre of the object's box.
    bool orderAttackPoint(const MapObjectCore& object, std::uint32_t modifiers);
    bool orderUse(EntityHandle target, std::uint32_t modifiers);
    bool orderBoardVehicle(EntityHandle vehicle, std::uint32_t modifiers);
    bool orderLeaveVehicle(const Vector3& point, std::uint32_t modifiers);
    bool orderPickUp(EntityHandle item, std::uint32_t modifiers);
    bool orderUseSkill(EntityHandle target, std::uint32_t modifiers, const String& skill);
    bool orderTalk(EntityHandle target, std::uint32_t modifiers);
    bool clickSelect(EntityHandle target, std::uint32_t modifiers);
    bool anySelectedInVehicle();
    bool noSelectedOnFoot();
    bool canTalkTo(EntityHandle target);
    /// Opens the aimed-shot picker over this view, closing one already open.
    void openTargetPicker(EntityHandle attacker, EntityHandle target);

    // ---- Movement ---------------------------------------------------------------------
    bool orderMove(const Point& point, std::uint32_t modifiers);
    bool orderGroupMove(const Vector3& point, std::uint32_t modifiers);
    /// The target pulled towards the exit point until it lies on the exit grid.
    static Vector3 ontoExitGrid(const Vector3& target, const Vector3& exitPoint);
    /// "game.formationMode", inverted while the formation key is held.
    bool formationActive() const;

    // ---- Selection --------------------------------------------------------------------
    /// Selects the member, or, when it may not act now (another's turn), only
    /// views it: the screens that show a member show that one.
    void selectUnit(EntityHandle unit, bool exclusive);
    /// The member the equipment screen and the character sheet show: the one
    /// a refused tab click viewed while it lives, else the first selected.
    EntityHandle shownMember();
    /// Drops a viewed member: the selection shows again.
    void stopViewing() { viewedMember_ = EntityHandle(); }
    void selectVehicleDriver(EntityHandle vehicle, bool exclusive);
    void toggleSelected(EntityHandle unit, bool exclusive);
    void selectSquadSlot(std::int32_t slot, bool exclusive);
    void selectAll();
    void storeGroup(std::int32_t group);
    void recallGroup(std::int32_t group);
    void setCurrentEntity(EntityHandle entity);
    void focusFirstSelected();
    void resetCurrentEntity();
    void glideToEntity(EntityHandle entity);
    /// The partner is a sight source of the tick: it changes when the
    /// client's frame carrying it runs, on every machine and in the replay.
    void setSpeechPartner(EntityHandle entity);
    void clearSpeechPartner();
    /// After the view changed the selection: the viewer's squad selection goes
    /// to the tick in the client's next frame, so that "Selected" answers the
    /// same on every machine and in the replay.
    void shareSelection();
    /// The possessed player's number; -1 for the client's own.
    std::int32_t possessedPlayer() const { return viewer_.possessed; }

    // ---- Target modes -----------------------------------------------------------------
    static String activeSkillName(std::int32_t index);
    void selectSkill(std::int32_t index);
    void beginItemUse();
    void cancelTargetModes();

    // ---- Group commands ----------------------------------------------------------------
    void sendSimpleCommand(std::uint8_t opcode);
    /// The selected squad members in squad order; living ones only when asked.
    std::vector<Entity*> selectedMembers(bool livingOnly);
    /// The unit's item in its active hand; null for an empty hand.
    static Entity* activeItemOf(Entity& unit);
    void orderStop() { sendSimpleCommand(1); }
    void orderProne() { sendSimpleCommand(8); }
    void orderCrouch() { sendSimpleCommand(9); }
    void orderStand() { sendSimpleCommand(10); }
    /// 0 left, 1 right.
    void rotateUnits(std::uint32_t direction);
    /// 0 first hand, 1 second.
    void useHand(std::int32_t hand);
    void setSentryMode(std::uint32_t mode);
    void orderOverwatch();
    void setSentryAccuracy(std::uint32_t value);

    // ---- Floating texts -----------------------------------------------------------
    void showEntityText(EntityHandle entity, const String& text, std::uint32_t colour);
    /// A peer's chat over its own entity; speaker may be null (white).
    void showEntityChat(const PlayerInfoHeader* speaker, EntityHandle entity, const String& text);
    void showScreenMessage(const String& timedText, const String& text);
    /// The part of the view an open text pop-up covers; empty while none is open.
    Rect textPopupCover() const;
    /// Moves the screen lines an open text pop-up would cover beside it, each whole.
    void keepScreenLinesBesidePopup();
    /// Answers true whether shown or not.
    bool showWorldWarning(EntityHandle entity, const String& text, std::uint32_t colour);
    EntityPopupStack& popupStackFor(EntityHandle entity);
    void layoutPopupStack(EntityPopupStack& stack);
    /// Lays a screen line out at the row: at the left, or beside an open text pop-up that would cover it.
    void placeScreenLine(WPopupLine& line, const String& text, std::int32_t y);
    /// The World clock the lines expire by, milliseconds.
    static std::int64_t worldClockMs();

    /// Durations of the floating texts, milliseconds, by length in characters.
    static std::int64_t speechDuration(std::int32_t length);
    static std::int64_t warningDuration(std::int32_t length);
    static std::int64_t screenMessageDuration(std::int32_t length);
    /// The opaque packed colour of a colour vector (components times 255, clamped).
    static std::uint32_t packedColour(float red, float green, float blue);

    Client& client;
    std::uint8_t formationKeyHeld = 0;
    std::int32_t activeSkill = 0;
    std::uint8_t skillTargeting = 0;
    std::uint8_t releaseConsumed = 0;
    std::uint8_t itemTargeting = 0;
    std::uint8_t hoverUsable = 0;
    std::uint8_t hoverAttack = 0;
    std::uint8_t hoverAttackFriendly = 0;
    std::uint8_t groundOrdersAllowed = 0;
    EntityHandle hoveredEntity;
    WPopupLine* infoLabel = nullptr;
    WPopupLine* chanceLabel = nullptr;
    WPopupLine* costLabel = nullptr;
    std::list<WPopupLine*> screenLines;
    std::int32_t nextLineY = 50;
    std::list<EntityPopupStack> popupStacks;
    RepeatTimer moveCostTimer;
    /// What the labels ask of the world: the hit chance and the walking cost
    /// (-1: unreachable). Both only read; tests answer for their own units.
    std::function<HitChance(EntityHandle unit, EntityHandle target)> hitChanceQuery;
    std::function<std::int32_t(Entity& unit, const Vector3& target)> moveCostQuery;

protected:
    void drawOverMap(Render& render) override;

private:
    /// Redraws where the rings of unseen fight holders were and are.
    void invalidateFightHolderRings();
    void buildChanceLabel(Entity& hovered, EntityHandle unitHandle);
    void buildInfoLabel(Entity& hovered, EntityHandle unitHandle);
    void onMoveCostTimer(Event* event);
    /// The anchor of an entity's floating lines in view coordinates.
    Point popupAnchorOf(Entity& entity);
    Point projectToView(const Vector3& position) const;
    bool textsHidden() const;
    bool controlHeld() const;
    /// The mouse point projected back at a height in map units, in world units.
    Vector3 mouseAtHeight(float mapHeight) const;
    /// An in-game window hides the view: selection changes wait.
    bool selectionLocked() const;
    /// One unit's attack choice: use its item, reload, refuse or attack (a lone
    /// unit may open the aimed-shot picker). True for a use, an attack or a
    /// refused item; false for a reload or a refusal of a friend.
    bool attackWith(Entity& unit, EntityHandle target, std::uint32_t modifiers, bool single);

    /// The base keeps a pointer to it and asks it only after construction.
    ClientMapViewer viewer_;
    /// Viewing is not acting: no command and no selection goes to the tick.
    EntityHandle viewedMember_;
    /// The view rectangles the rings covered when last drawn.
    std::vector<Rect> ringRects_;
};
