#include "engine/device.h"

#include "engine/trace.h"

namespace village {

void Device::openUrl(std::string_view url) {
    trace_.line("url", Quoted{url});
    if (platform_) platform_->openUrl(url);
}

void Device::keepScreenAwake() {
    if (!awake_) {
        trace_.line("screen-awake");
        if (platform_) platform_->keepScreenAwake();
    }
    awake_ = true;
}

void Device::startIntent(std::string_view action, std::string_view data) {
    trace_.line("intent", Quoted{action}, Quoted{data});
    if (platform_) platform_->startIntent(action, data);
}

} // namespace village
