// The title menu's intro play list against the starter data: every movie it
// names is there and opens as a movie, so the intro plays instead of warning
// that it could not open its first file.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "main_menu/WMainMenu.h"
#include "platform/movie/Movie.h"

namespace {

TEST(IntroMoviesTest, everyMovieOfTheIntroIsInTheStarterDataAndOpensWithFrames) {
    for (const char* name : WMainMenu::kIntroMovies) {
        SCOPED_TRACE(name);
        std::ifstream in(std::string(QEL_STARTER_DATA) + "/" + name, std::ios::binary);
        ASSERT_TRUE(in.is_open()) << "missing from the starter data";
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto movie = platform::openMovie(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ASSERT_NE(movie, nullptr);
        EXPECT_GT(movie->frameCount(), 0);
        EXPECT_GT(movie->width(), 0);
    }
}

}  // namespace
