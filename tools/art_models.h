#pragma once
// The village's generated models (houses, doors, the land and its hills, the ladder, the tap, the
// car, the cart and the items), built by the art bake as functions of the look's size.

#include "desktop/art/model_file.h"

#include <map>
#include <string>

namespace village::art {

std::map<std::string, Model> generatedModels();

} // namespace village::art
