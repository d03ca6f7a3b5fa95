#pragma once
// Where the data left on the install discs is found. "cd.cfg" says where the
// discs appear (cdPath) and how much was installed (installType); the table
// "campaigns/mission_to_cd.txt" names the disc of each mission. Disc N is
// present when cdPath/cdN/cdN.vol exists, and its data folder cdPath/cdN/core
// is then mounted in the file manager. A full installation needs no disc.

#include <cstdint>

#include "engine/dictionary/Dictionary.h"
#include "engine/string/String.h"

class WWindow;

/// The insert-disc screen with its message box, implemented by the window
/// toolkit's side of the program.
class DiscPrompt {
public:
    /// The message box buttons (and the answers of ask).
    static constexpr std::int32_t kOk = 4;
    static constexpr std::int32_t kCancel = 16;
    /// The screen's size.
    static constexpr std::int32_t kScreenWidth = 800;
    static constexpr std::int32_t kScreenHeight = 600;
    /// Where the message box sits relative to the screen's centre.
    static constexpr std::int32_t kBoxX = 0;
    static constexpr std::int32_t kBoxY = -64;

    virtual ~DiscPrompt() = default;

    /// Shows the screen for the disc on the parent (picturePath(disc), centred
    /// in the parent), the game message box over it with the message and the
    /// buttons OK and Cancel, then closes the screen with the result kCancel;
    /// answers the button pressed.
    virtual std::int32_t ask(WWindow* parent, std::int32_t disc, const String& message) = 0;

    /// The picture of the screen asking for the disc: "gui/wait/wait<disc + 1>.jpg".
    static String picturePath(std::int32_t disc);
    /// One coordinate of a window centred in its parent, rounded towards zero.
    static std::int32_t centred(std::int32_t parentSize, std::int32_t ownSize) { return (parentSize - ownSize) / 2; }
};

class DiscLocator {
public:
    static constexpr const char* kConfigPath = "cd.cfg";
    static constexpr const char* kMissionTablePath = "campaigns/mission_to_cd.txt";

    /// Reads "cd.cfg" and the mission table; always true. A missing file or
    /// key means a full installation, or no disc for any mission.
    static bool load();
    /// Forgets which disc is mounted.
    static void reset();

    /// The disc of a mission (its name in lower case, or one alias further):
    /// 0 when no disc is needed.
    static std::int32_t discOfMission(const String& mission);
    /// True when the disc's marker file is there and its data folder is (now)
    /// mounted; mounting the disc already mounted leaves the search alone. A
    /// relative cdPath is found through the search folders, and the data
    /// folder mounted is the one beside the marker found.
    static bool mountDisc(std::int32_t disc);
    /// True when the mission's data is available: no disc needed, or its disc
    /// mounted, if need be after asking for it until it is found. False when
    /// the disc is missing and noPrompt is set, the user cancelled, or no
    /// prompt is installed.
    static bool requireDisc(WWindow* parent, const String& mission, bool noPrompt);

    /// The message asking for the disc; a retry starts with the red
    /// "incorrectCD" line.
    static String promptMessage(std::int32_t disc, bool retry);

    /// Installs the prompt (not owned; null: none); answers the previous one.
    static DiscPrompt* setPrompt(DiscPrompt* prompt);

    static std::int32_t currentDisc() { return currentDisc_; }
    static const String& cdPath() { return cdPath_; }
    static const String& installType() { return installType_; }
    static const Dictionary& missionToDisc() { return missionToDisc_; }

    /// The leading decimal digits of a text; 0 when there are none or they
    /// do not fit a disc number.
    static std::int32_t leadingNumber(const String& text);

    /// Back to the state of static initialisation, without a prompt (tests).
    static void resetForTests();

private:
    /// The full path of the first folder device's existing file at the path.
    static bool locateOnDisk(const String& path, String& fullPath);

    static std::int32_t currentDisc_;
    static Dictionary missionToDisc_;
    static String cdPath_;
    static String installType_;
    static DiscPrompt* prompt_;
};
