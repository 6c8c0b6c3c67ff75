// village-play: the game in a window. `village` and `village play` hand over to it, so that only
// the game itself loads the window's libraries (Irrlicht, OpenGL, X11) and `village run` starts
// without them.

#include "app/play_command.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    return village::playCommand(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                std::cerr);
}
