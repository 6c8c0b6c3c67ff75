#pragma once
// The store app's review page for this game. OpenReview is the one operation; the script only
// lets a button of the scene reach it.

#include "engine/script.h"

namespace village {

class Device;

class MyketReview final : public Script {
public:
    static constexpr std::string_view kClass = "MyketReview";
    std::string_view className() const override { return kClass; }
    void describe(Describe& d) override;

    // A view intent on the store app's review page of the game: "SCHEME://comment?id=" and the
    // application identifier, both settings of the build (menu/links.h).
    static void OpenReview(Device& device);

private:
    void openReview();
};

} // namespace village
