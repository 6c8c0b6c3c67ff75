#pragma once
// Mistakes of the scene or of a script that the game itself keeps quiet about (an undeclared
// animator parameter, a forced draw out of range). The scenario runner turns them into errors;
// the desktop game reports each once.
//
// The same mistake made every frame of a long game is one entry with a count, so the list stays
// as long as the number of different mistakes, and never longer than kMaxKinds.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace village {

class Faults {
public:
    static constexpr std::size_t kMaxKinds = 64;

    struct Fault {
        std::string what;
        long count = 0;
    };

    void report(std::string_view what) {
        ++total_;
        for (Fault& f : kinds_)
            if (f.what == what) {
                ++f.count;
                return;
            }
        if (kinds_.size() < kMaxKinds) kinds_.push_back({std::string(what), 1});
    }
    bool any() const { return total_ > 0; }
    long total() const { return total_; } // every report, the repeats and the ones not kept
    const std::vector<Fault>& kinds() const { return kinds_; }
    // The text of each kind, in the order first reported.
    std::vector<std::string> list() const {
        std::vector<std::string> out;
        for (const Fault& f : kinds_) out.push_back(f.what);
        return out;
    }
    void clear() {
        kinds_.clear();
        total_ = 0;
    }

private:
    std::vector<Fault> kinds_;
    long total_ = 0;
};

} // namespace village
