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
