#pragma once
// Helpers of the mission and saved-game file tests: a search path in a fresh
// folder, a World as theWorld, an error table whose texts show the chunk,
// file name and number, and the container's bytes taken apart and put
// together again.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "common/Language.h"
#include "engine/exception/Exception.h"
#include "engine/filemanager/FileManager.h"
#include "game/entity/EntityRegistry.h"
#include "game/world/MissionFile.h"
#include "game/world/MissionGenerator.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/WarningCapture.h"

namespace missiontest {

inline std::uint32_t u32At(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

inline std::string u32Bytes(std::uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

/// zlib (RFC 1950) at the default level.
inline std::string deflateBytes(const std::string& body) {
    uLongf size = compressBound(static_cast<uLong>(body.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(body.data()),
              static_cast<uLong>(body.size()), Z_DEFAULT_COMPRESSION);
    out.resize(size);
    return out;
}

inline std::string inflateBytes(const std::string& data, std::size_t length) {
    std::string out(length, '\0');
    uLongf size = static_cast<uLongf>(length);
    const int result = uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()));
    return result == Z_OK ? out.substr(0, size) : std::string();
}

/// Where "<world>" starts in a file (after a save header).
inline std::size_t worldAt(const std::string& file) { return file.find(std::string("<world>\0", 8)); }

/// The body of a container of version 20 or later.
inline std::string bodyOf(const std::string& file) {
    std::size_t at = worldAt(file) + 8;
    at = file.find('\0', at) + 1;
    const std::uint32_t length = u32At(file, at);
    return inflateBytes(file.substr(at + 8), length);
}

/// A container of the given version around a body, laid out as that version has it.
inline std::string containerOf(const std::string& body, int version, const std::string& prefix = std::string()) {
    std::string out = prefix + std::string("<world>\0", 8) + std::to_string(version) + std::string(1, '\0');
    if (version < 5) return out + body;
    if (version >= 20) out += u32Bytes(static_cast<std::uint32_t>(body.size()));
    return out + u32Bytes(static_cast<std::uint32_t>(body.size())) + deflateBytes(body);
}

/// The same file with the first occurrence of a text replaced.
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class MissionFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(folder.path().c_str()));
        previousOpener_ = Dictionary::setFileOpener(
            [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
        previousLocale_ = Language::localeFolder;
        Language::localeFolder = "locale";
        folder.write("locale/errors/game.txt",
                     "mission_readPlayers = \"Players <num> of <file>\"\nmission_readTeams = \"Teams <num>\"\n");
        resetMissionFileStateForTests();
        registerEntityClasses();
    }
    void TearDown() override {
        missiongen::removeAllEntities(*world);
        Language::localeFolder = previousLocale_;
        Dictionary::setFileOpener(previousOpener_);
        fileManager().resetForTests();
        resetMissionFileStateForTests();
    }

    std::string file(const std::string& name) const { return folder.read(name); }
    void put(const std::string& name, const std::string& bytes) const { folder.write(name, bytes); }

    /// Saves a generated mission under the name and answers its bytes.
    std::string generated(const std::string& name, missiongen::Options options = {}) {
        EXPECT_TRUE(missiongen::fillWorld(*world, options));
        EXPECT_TRUE(world->save(String(name.c_str()), nullptr, nullptr, nullptr));
        return file(name);
    }

    /// The message of the read error a load throws; empty when none is thrown.
    std::string loadError(const std::string& name, bool full = true, Client* client = nullptr) {
        try {
            world->loadMission(String(name.c_str()), full, nullptr, client);
        } catch (const XMissionRead& error) {
            return error.getMessage().c_str();
        }
        return std::string();
    }

    testsupport::TempDir folder;
    testsupport::WarningCapture warnings;
    worldtest::ScopedWorld world;

private:
    String previousLocale_;
    Dictionary::FileOpener previousOpener_;
};

}  // namespace missiontest
