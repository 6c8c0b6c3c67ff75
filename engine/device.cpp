#include "engine/device.h"

#include "engine/trace.h"

namespace village {

namespace {
bool sameLetters(std::string_view a, std::string_view lower) {
    if (a.size() != lower.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != lower[i]) return false;
    }
    return true;
}
} // namespace

bool Device::openable(std::string_view url) const {
    const auto colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0) return false;
    // Nothing an opener could read as an option or a second argument.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    const std::string_view scheme = url.substr(0, colon);
    return sameLetters(scheme, "http") || sameLetters(scheme, "https") ||
           (!config_.storeScheme.empty() && sameLetters(scheme, config_.storeScheme));
}

// A link of another kind (file:, javascript:, a bare word an opener might take for an option)
// stops here, for every back-end.
void Device::openUrl(std::string_view url) {
    if (!openable(url)) {
        trace_.line("open-url-refused", Quoted{url});
        return;
    }
    trace_.line("open-url", Quoted{url});
    opened_ = url;
    if (platform_) platform_->openUrl(url);
}

void Device::startIntent(std::string_view action, std::string_view data) {
    trace_.line("intent", Quoted{action}, Quoted{data});
    opened_ = data;
    if (platform_) platform_->startIntent(action, data);
}

void Device::keepScreenAwake() {
    if (!awake_) {
        trace_.line("keep-awake");
        if (platform_) platform_->keepScreenAwake();
    }
    awake_ = true;
}

void Device::quit() {
    if (quit_) return;
    trace_.line("quit");
    quit_ = true;
    if (platform_) platform_->quit();
}

} // namespace village
