#pragma once
// The record at the start of every saved game ("<saveh>"), which lets the
// save and load screens show a game without reading it: pictures, the
// leader's name, the place, the date and whether a campaign follows. Kept in
// a small library of its own so that the World can write and skip it.

#include <array>
#include <cstdint>

#include "engine/image/ImageZAR.h"
#include "engine/object/Ref.h"
#include "engine/string/String.h"

class BIStream;
class BOStream;
class Image32;
class WMapWindow;
class WWorldWindow;

class SaveHeader {
public:
    static constexpr std::int32_t kVersion = 2;
    static constexpr std::size_t kPortraits = 6;

    /// Versions 1 and 2; true when the stream is neither failed nor bad
    /// afterwards. A wrong tag or version fails the stream and reads nothing more.
    bool read(BIStream& in);
    /// Version 2. Every empty picture slot gets an empty image first.
    bool write(BOStream& out);
    /// Opens the file through the file manager and reads the header alone;
    /// false when the file is missing or its header cannot be read.
    bool readFromFile(const String& path);

    /// Fills the header from the running mission as the view's player sees
    /// it. Defined in save_header_world, above the map view and the campaign.
    void buildFromWorld(WMapWindow* view);
    /// Fills the header on the world map. Defined with the world-map view.
    void buildFromCampaign(WWorldWindow& view);
    /// Both thumbnails (280 x 165 and 128 x 76) from a picture of any size;
    /// false leaves them as they were.
    bool setThumbnails(Image32& picture);
    /// The slot's 25 x 33 portrait from a named image; false leaves the slot
    /// when the image is missing or does not decode.
    bool setPortrait(std::size_t slot, const String& imageName);

    /// "%dK" of the file's size, set by read.
    String sizeText;
    std::uint8_t campaignSave = 0;
    String speechFile;
    String description;
    String leaderName;
    String location;
    String dateText;
    Ref<ImageZAR> thumbnail;
    Ref<ImageZAR> smallThumbnail;
    std::array<Ref<ImageZAR>, kPortraits> portraits;
    std::array<float, kPortraits> portraitValues{};
};
