#include "race/scOnline.h"

#include "engine/runtime.h"

namespace village {

void scOnline::describe(Describe& d) {
    d.op<&scOnline::endHomeTrig>("endHomeTrig");
}

void scOnline::endHomeTrig() {
    if (rt().trace().on()) rt().trace().line("call", "scOnline.endHomeTrig");
}

} // namespace village
