#include "fixtures.h"

#include <cstdlib>

bool runFfmpeg(const std::string& arguments) {
    return std::system(("ffmpeg -hide_banner -loglevel error -y " + arguments).c_str()) == 0;
}
