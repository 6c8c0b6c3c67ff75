/*
 * Opens the review page by a view intent whose address is built from the device's scheme and
 * application id; the scene's button arrives through openReview, which supplies the device.
 */
#include "menu/MyketReview.h"

#include "engine/device.h"
#include "engine/runtime.h"

#include <string>

namespace village {

void MyketReview::describe(Describe& d) {
    d.op<&MyketReview::openReview>("OpenReview");
}

void MyketReview::OpenReview(Device& device) {
    const std::string uri = device.storeScheme() + "://comment?id=" + device.applicationId();
    device.startIntent("android.intent.action.VIEW", uri);
}

void MyketReview::openReview() {
    OpenReview(rt().device());
}

} // namespace village
