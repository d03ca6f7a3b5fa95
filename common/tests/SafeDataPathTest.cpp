// The one path rule for every path a file, a table or a peer names: the
// data-path check and the file-kind checks built on it agree at every edge.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/SafeDataPath.h"

namespace {

TEST(SafeDataPathTest, onlyRelativePathsInsideTheDataTreeAndOfTheirKindPass) {
    const struct {
        std::string path;
        bool data;
        bool mission;
        bool campaign;
    } cases[] = {
        {"", false, false, false},
        {"missions/a.mis", true, true, false},
        {"missions\\a.SAV", true, true, false},
        {"campaigns/World.CAM", true, false, true},
        {"a.mis", true, true, false},
        // A name is needed before the extension.
        {".mis", true, false, false},
        {"missions/.mis", true, false, false},
        {"missions\\.cam", true, false, false},
        {"missions/a.mis/", true, false, false},
        {"missions/a.txt", true, false, false},
        {"missions/amis", true, false, false},
        // Out of the data tree.
        {"/c:/a.mis", false, false, false},
        {"/C:/mycamp.cam", false, false, false},
        {"/tmp/a.mis", false, false, false},
        {"\\a.mis", false, false, false},
        {"c:a.mis", false, false, false},
        {"../outside/outpost.mis", false, false, false},
        {"a/../../b.mis", false, false, false},
        {"a\\..\\b.cam", false, false, false},
        {"a/..", false, false, false},
        // ".." only as a whole component climbs.
        {"a/..b.mis", true, true, false},
        {"a../b.cam", true, false, true},
        // A NUL would end the name early for whoever opens it.
        {std::string("a.mis\0/../x.mis", 15), false, false, false},
    };
    for (const auto& c : cases) {
        // Byte by byte: a NUL inside must stay in the path.
        String path;
        path.resize(static_cast<std::uint32_t>(c.path.size()), '\0');
        if (!c.path.empty()) std::memcpy(&path[0], c.path.data(), c.path.size());
        EXPECT_EQ(isSafeDataPath(path), c.data) << c.path;
        EXPECT_EQ(isSafeDataFile(path, {".mis", ".sav"}), c.mission) << c.path;
        EXPECT_EQ(isSafeDataFile(path, {".cam"}), c.campaign) << c.path;
    }
}

}  // namespace
