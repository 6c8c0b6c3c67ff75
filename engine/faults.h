#pragma once
// Mistakes of the scene or of a script that the game itself keeps quiet about (an undeclared
// animator parameter, a forced draw out of range). The scenario runner turns them into errors.

#include <string>
#include <vector>

namespace village {

class Faults {
public:
    void report(std::string what) { list_.push_back(std::move(what)); }
    bool any() const { return !list_.empty(); }
    const std::vector<std::string>& list() const { return list_; }
    void clear() { list_.clear(); }

private:
    std::vector<std::string> list_;
};

} // namespace village
