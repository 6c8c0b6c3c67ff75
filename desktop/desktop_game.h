#pragma once
// The desktop game: a window onto the village on the real clock, drawn with Irrlicht. This
// header names no Irrlicht type, so the command line and the tests include it freely. Its entry,
// playGame, is declared with the options it takes in app/play_options.h.

#include "app/play_options.h"
