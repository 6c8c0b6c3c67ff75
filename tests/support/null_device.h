#pragma once
// Irrlicht's null driver at the game's canvas size, quiet: the desktop's views built, laid out
// and drawn with no window. Declare it before the views that live on it, so they go first.

#include "desktop/irr.h"

namespace village::test {

class NullDevice {
public:
    NullDevice() {
        irr::SIrrlichtCreationParameters p;
        p.DriverType = irr::video::EDT_NULL;
        p.LoggingLevel = irr::ELL_NONE;
        p.WindowSize = {1280, 720};
        device_ = irr::createDeviceEx(p);
    }
    ~NullDevice() {
        if (device_) device_->drop();
    }
    NullDevice(const NullDevice&) = delete;
    NullDevice& operator=(const NullDevice&) = delete;

    explicit operator bool() const { return device_ != nullptr; }
    irr::IrrlichtDevice& operator*() const { return *device_; }
    irr::IrrlichtDevice* operator->() const { return device_; }

private:
    irr::IrrlichtDevice* device_ = nullptr;
};

} // namespace village::test
