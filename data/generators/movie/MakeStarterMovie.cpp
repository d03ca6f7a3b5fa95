// Writes the starter data's movies: the starter clip "movie/starter.avi" and
// the title menu's intro clips. With --check, compares the files already in
// the folder with what it would write.
//
//   make_starter_movie <data folder>
//   make_starter_movie --check <data folder>
#include <string>
#include <vector>

#include "StarterClip.h"
#include "data/generators/gui/GeneratorOutputs.h"

int main(int argc, char** argv) {
    return starter::writeOrCheckOutputs(
        argc, argv,
        [] {
            std::vector<starter::Output> outputs;
            for (const starterclip::MovieFile& movie : starterclip::kMovieFiles)
                outputs.push_back({std::string("movie/") + movie.name,
                                   starterclip::clipBytes(movie.width, movie.height, movie.frames)});
            return outputs;
        },
        ": run make_starter_movie on the data folder");
}
