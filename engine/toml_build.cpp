// toml++'s implementation, compiled once for the whole game (the other files use its headers).

#define TOML_IMPLEMENTATION
#include <toml++/toml.h>
