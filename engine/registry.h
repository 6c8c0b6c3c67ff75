#pragma once
// The script classes a scene file may name. The game fills it; the engine knows none of them.

#include "engine/script.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace village {

class ScriptRegistry {
public:
    using Factory = std::unique_ptr<Script> (*)();

    template <class T> void add() {
        factories_.emplace(std::string(T::kClass), [] { return std::unique_ptr<Script>(new T()); });
    }
    std::unique_ptr<Script> make(std::string_view className) const {
        auto it = factories_.find(className);
        return it == factories_.end() ? nullptr : it->second();
    }
    bool has(std::string_view className) const { return factories_.contains(className); }

private:
    std::map<std::string, Factory, std::less<>> factories_;
};

} // namespace village
