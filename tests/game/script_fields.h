#pragma once
// Reading a script's fields by name, a snapshot of its flags and counters, and the trace as
// a list of effects without their times.

#include "engine/script.h"

#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace village::testing {

// The integer and flag fields of a script, by name; flags read as 0 or 1.
inline std::map<std::string, long long> numbers(Script& s) {
    struct Collect : Describe {
        std::map<std::string, long long> out;
        void field(const FieldRef& f) override {
            if (auto* i = std::get_if<std::int32_t*>(&f.slot)) out[f.name] = **i;
            if (auto* b = std::get_if<bool*>(&f.slot)) out[f.name] = **b ? 1 : 0;
        }
        void operation(const OperationRef&) override {}
    } c;
    s.describe(c);
    return c.out;
}

inline long long number(Script& s, const std::string& name) {
    auto all = numbers(s);
    auto it = all.find(name);
    EXPECT_NE(it, all.end()) << s.className() << " has no field " << name;
    return it == all.end() ? -1 : it->second;
}

// Sets an integer or flag field by name.
inline void setNumber(Script& s, std::string_view name, long long value) {
    const std::optional<FieldRef> f = findField(s, name);
    const bool number = f && (f->kind() == FieldKind::Int || f->kind() == FieldKind::Bool);
    EXPECT_TRUE(number) << s.className() << " has no number field " << name;
    if (!number) return;
    const std::string text =
        f->kind() == FieldKind::Bool ? (value ? "true" : "false") : std::to_string(value);
    EXPECT_EQ(setField(*f, {text}, name), "");
}

// Runs a public operation by its name, as a button bound to it would.
inline void callOp(Script& s, std::string_view name) {
    const std::optional<OperationRef> op = findOperation(s, name);
    ASSERT_TRUE(op) << s.className() << " has no operation " << name;
    op->invoke(s);
}

// "12.340 show Bag" -> "show Bag"; lines whose effect is in `skip` are left out, and so is the
// race clock's label, which ticks every second in every mode.
inline std::vector<std::string> effects(const std::string& trace,
                                        std::initializer_list<std::string_view> skip = {}) {
    std::vector<std::string> out;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        std::string effect = space == std::string::npos ? line : line.substr(space + 1);
        const std::string_view kind = std::string_view(effect).substr(0, effect.find(' '));
        bool skipped = effect.starts_with("text objtimer ");
        for (std::string_view k : skip) skipped = skipped || kind == k;
        if (!skipped) out.push_back(std::move(effect));
    }
    return out;
}

} // namespace village::testing
