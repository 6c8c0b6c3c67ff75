#include "desktop/desktop_game.h"

#include "app/game_host.h"
#include "app/scenario.h"
#include "app/scenario_player.h"
#include "app/system_platform.h"
#include "desktop/glyph_font.h"
#include "desktop/hands.h"
#include "desktop/recorder.h"
#include "desktop/sound_stage.h"
#include "desktop/ui_view.h"
#include "desktop/world_view.h"
#include "engine/store/sqlite_store.h"

#include <GL/gl.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace village {

using namespace irr;
using Wall = std::chrono::steady_clock;

namespace {

// The player closed the window, or --quit-at came: the game ends as a quit does.
struct StopPlaying {};

// Debian's fonts-dejavu-core.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool hasDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

// The window, its two views of the game and the hands; told after every frame, whoever drives.
class Desktop final : public FrameListener, public IEventReceiver {
public:
    Desktop(const PlayOptions& o, IrrlichtDevice& device, GameHost& host, bool scripted)
        : o_(o), device_(device), driver_(*device.getVideoDriver()), host_(host),
          scripted_(scripted), hands_(o.developer) {
        if (o.record) {
            recorder_.emplace(o.seed);
            hands_.setRecorder(&*recorder_);
        }
        shotTaken_.assign(o.screenshots.size(), false);
    }

    Hands& hands() { return hands_; }
    void setPlatform(const SystemPlatform* p) { quitter_ = p; } // its quit ends free play
    const std::vector<std::string>& problems() const { return problems_; }
    long drawn() const { return drawn_; }
    WorldView::Counts drawnWorld() const { return world_ ? world_->counts() : WorldView::Counts{}; }
    Recorder* recorder() { return recorder_ ? &*recorder_ : nullptr; }
    bool screenshotFailed() const { return shotFailed_; }
    double simulated() const { return simulated_; }
    void setSound(SoundStage* sound) { sound_ = sound; }

    // The views follow the game when it boots or loads a scene.
    void mirror() {
        Runtime& rt = host_.runtime();
        if (host_.boots() == boots_ && rt.sceneLoads() == loads_) return;
        boots_ = host_.boots();
        loads_ = rt.sceneLoads();
        ui_.reset();
        world_.reset();
        world_ = std::make_unique<WorldView>(device_, rt.scene());
        ui_ = std::make_unique<UiView>(device_, rt.scene());
        problems_ = world_->problems();
        if (!scripted_) rt.setInputSource(&hands_);
    }

    void afterFrame() override {
        if (recorder_) recorder_->frameRan();
        mirror();
        if (sound_) sound_->follow(host_.store()); // the sound settings, as the store has them
        if (!problems_.empty()) {
            std::string all;
            for (auto& p : problems_) all += (all.empty() ? "" : "\n") + p;
            throw Unusable{all};
        }
        const double t = toSeconds(host_.runtime().now());
        simulated_ = t;
        if (scripted_) {
            // The scenario's frames at real speed: wait for the frame's time, then show it.
            if (!started_) start_ = Wall::now(), started_ = true;
            std::this_thread::sleep_until(start_ +
                                          std::chrono::microseconds(host_.runtime().now()));
            if (!device_.run()) throw StopPlaying{};
            draw();
        }
        for (std::size_t i = 0; i < o_.screenshots.size(); ++i)
            if (!shotTaken_[i] && t + 1e-9 >= o_.screenshots[i].seconds) {
                if (!scripted_) draw();
                shoot(o_.screenshots[i].file);
                shotTaken_[i] = true;
            }
        if (o_.quitAt && t + 1e-9 >= *o_.quitAt) throw StopPlaying{};
    }

    // One picture of the game as it stands.
    void draw() {
        Runtime& rt = host_.runtime();
        world_->sync(toSeconds(rt.now()), rt.qualityLevel());
        ui_->sync();
        if (sound_) sound_->show(ui_->subtitle());
        driver_.beginScene(true, true, video::SColor(255, 140, 180, 225));
        device_.getSceneManager()->drawAll();
        world_->drawTags(*device_.getGUIEnvironment()->getSkin()->getFont());
        device_.getGUIEnvironment()->drawAll();
        drawnThisFrame_ = true;
        if (driver_.getDriverType() == video::EDT_OPENGL && pendingShot_) readBack();
        driver_.endScene();
        ++drawn_;
    }

    // Free play: real time, fixed 20 ms frames of the game, a picture whenever the screen can.
    void run() {
        const Wall::time_point start = Wall::now();
        while (device_.run()) {
            processEvents();
            if (!host_.running() || (quitter_ && quitter_->quitRequested())) break;
            const auto due =
                std::chrono::duration_cast<std::chrono::microseconds>(Wall::now() - start);
            // At most a few frames to catch up after a stall, so the game never races ahead.
            for (int i = 0; i < 5 && host_.runtime().now() + 20'000 <= due.count(); ++i)
                host_.frame();
            draw();
            if (driver_.getDriverType() != video::EDT_OPENGL)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    bool OnEvent(const SEvent& e) override {
        switch (e.EventType) {
        case EET_KEY_INPUT_EVENT: {
            if (scripted_) return true;
            gui::IGUIElement* focus = device_.getGUIEnvironment()->getFocus();
            if (focus && focus->getType() == gui::EGUIET_EDIT_BOX) return false; // typing a name
            if (e.KeyInput.Key == KEY_ESCAPE && e.KeyInput.PressedDown) captureWanted_ = false;
            hands_.key(e.KeyInput.Key, e.KeyInput.PressedDown);
            return true;
        }
        case EET_MOUSE_INPUT_EVENT:
            if (scripted_) return true;
            if (e.MouseInput.Event == EMIE_LMOUSE_PRESSED_DOWN && ui_ &&
                device_.getGUIEnvironment()->getHovered() ==
                    device_.getGUIEnvironment()->getRootGUIElement())
                captureWanted_ = true;
            return false;
        case EET_JOYSTICK_INPUT_EVENT:
            if (!scripted_) hands_.joystick(e.JoystickEvent);
            return true;
        case EET_GUI_EVENT: {
            if (scripted_ || !ui_) return false;
            Object* o = ui_->objectOf(e.GUIEvent.Caller);
            if (!o) return false;
            if (e.GUIEvent.EventType == gui::EGET_BUTTON_CLICKED) {
                clicks_.push_back(o);
                return true;
            }
            if (e.GUIEvent.EventType == gui::EGET_EDITBOX_CHANGED && o->input()) {
                const std::string text = utf8(e.GUIEvent.Caller->getText());
                o->input()->setText(text);
                if (recorder_) recorder_->typed(o->name(), text);
            }
            return false;
        }
        default:
            return false;
        }
    }

private:
    // Between frames: the clicks of the last events, and the mouse look while walking.
    void processEvents() {
        for (Object* o : clicks_)
            if (host_.running() && host_.click(*o) && recorder_) recorder_->click(o->name());
        clicks_.clear();
        mirror();
        gui::ICursorControl* cursor = device_.getCursorControl();
        const bool capture = captureWanted_ && !ui_->buttonsShown() && device_.isWindowActive();
        cursor->setVisible(!capture);
        if (capture) {
            const core::dimension2du size = driver_.getScreenSize();
            const core::position2di centre(static_cast<s32>(size.Width / 2),
                                           static_cast<s32>(size.Height / 2));
            const core::position2di at = cursor->getPosition();
            if (captured_) hands_.mouseMoved(at.X - centre.X, at.Y - centre.Y);
            cursor->setPosition(centre);
        }
        captured_ = capture;
        if (!device_.isWindowActive()) hands_.releaseAll();
    }

    // The OpenGL driver's own screenshot reads the front buffer, black under a virtual display:
    // the picture is read from the back buffer before it is shown.
    void readBack() {
        const core::dimension2du size = driver_.getScreenSize();
        std::vector<unsigned char> px(size.Width * size.Height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, static_cast<GLsizei>(size.Width), static_cast<GLsizei>(size.Height),
                     GL_BGRA, GL_UNSIGNED_BYTE, px.data());
        video::IImage* img = driver_.createImage(video::ECF_A8R8G8B8, size);
        auto* dst = static_cast<unsigned char*>(img->lock());
        const std::size_t row = size.Width * 4;
        for (u32 y = 0; y < size.Height; ++y) // GL's rows go upwards
            std::copy_n(px.data() + (size.Height - 1 - y) * row, row, dst + y * row);
        img->unlock();
        readBack_ = img;
    }

    void shoot(const std::filesystem::path& file) {
        video::IImage* img = nullptr;
        if (driver_.getDriverType() == video::EDT_OPENGL) {
            pendingShot_ = true;
            draw();
            pendingShot_ = false;
            img = readBack_;
            readBack_ = nullptr;
        } else {
            img = driver_.createScreenShot();
        }
        if (!img || !driver_.writeImageToFile(img, file.string().c_str())) shotFailed_ = true;
        if (img) img->drop();
    }

    const PlayOptions& o_;
    IrrlichtDevice& device_;
    video::IVideoDriver& driver_;
    GameHost& host_;
    bool scripted_;
    Hands hands_;
    std::optional<Recorder> recorder_;
    std::unique_ptr<WorldView> world_;
    std::unique_ptr<UiView> ui_;
    SoundStage* sound_ = nullptr; // what is heard and the subtitles; none in the tests
    std::vector<std::string> problems_;
    std::vector<Object*> clicks_;
    std::vector<bool> shotTaken_;
    std::uint64_t boots_ = 0, loads_ = 0;
    long drawn_ = 0;
    bool drawnThisFrame_ = false, pendingShot_ = false, shotFailed_ = false;
    bool captureWanted_ = true, captured_ = false, started_ = false;
    video::IImage* readBack_ = nullptr;
    const SystemPlatform* quitter_ = nullptr;
    double simulated_ = 0;
    Wall::time_point start_{};
};

IrrlichtDevice* openWindow(const PlayOptions& o, bool smooth, IEventReceiver& receiver,
                           std::ostream& err) {
    SIrrlichtCreationParameters p;
    p.WindowSize = core::dimension2du(static_cast<u32>(o.width), static_cast<u32>(o.height));
    p.Fullscreen = o.fullscreen;
    p.Stencilbuffer = true;
    p.AntiAlias = o.software || !smooth ? 0 : 4; // smoothing at quality 5 (the materials ask)
    p.Vsync = false;
    p.EventReceiver = &receiver;
    p.LoggingLevel = ELL_ERROR;
    p.DriverType = o.software ? video::EDT_BURNINGSVIDEO : video::EDT_OPENGL;
    IrrlichtDevice* d = createDeviceEx(p);
    if (!d && !o.software) {
        err << "village play: no OpenGL here; drawing with the software renderer\n";
        p.DriverType = video::EDT_BURNINGSVIDEO;
        d = createDeviceEx(p);
    }
    if (!d) return nullptr;
    d->setWindowCaption(L"Village");
    // A font to read at this size; without the font file the built-in one stays.
    const int pixels = std::max(10, o.height * 18 / 720);
    if (GlyphFont* f = GlyphFont::load(*d->getVideoDriver(), kFontFile, pixels)) {
        d->getGUIEnvironment()->getSkin()->setFont(f);
        f->drop();
    }
    return d;
}

// The receiver must exist before the device; it hands events to the game once there is one.
struct Forward final : IEventReceiver {
    IEventReceiver* to = nullptr;
    bool OnEvent(const SEvent& e) override { return to && to->OnEvent(e); }
};

} // namespace

int playGame(const PlayOptions& o, std::ostream& out, std::ostream& err) {
    std::optional<Scenario> scenario;
    if (o.scenario) {
        scenario = readScenarioFile(o.scenario->string(), err);
        if (!scenario) return 2;
    }
    if (!hasDisplay()) {
        err << "village play: no display to open a window on (DISPLAY is not set)\n";
        return 2;
    }

    std::ofstream traceFile;
    Trace trace;
    if (o.trace) {
        if (*o.trace == "-") {
            trace.setSink(&out);
        } else {
            traceFile.open(*o.trace, std::ios::binary | std::ios::trunc);
            if (!traceFile) {
                err << "village play: cannot write the trace to " << *o.trace << "\n";
                return 2;
            }
            trace.setSink(&traceFile);
        }
    }

    // A played scenario gets a fresh store, as `village run` gives it; free play the player's.
    GameStore store = o.store    ? GameStore::file(*o.store, &err)
                      : scenario ? GameStore::temporary(&err)
                                 : GameStore::file(defaultStorePath(), &err);
    // Smoothing only for the Good preset in force at the start (3, also when none is stored):
    // at Low and Medium it changes nothing on screen and halves the frame rate.
    const PrefValue* preset = store.store().find("SvGraphic");
    const bool good = !preset || store.store().getInt("SvGraphic") == 3;
    Forward forward;
    IrrlichtDevice* device = openWindow(o, good, forward, err);
    if (!device) {
        err << "village play: cannot open a window on display " << std::getenv("DISPLAY") << "\n";
        return 2;
    }
    struct Close {
        IrrlichtDevice* d;
        ~Close() { d->drop(); }
    } close{device};

    SystemPlatform platform;
    SoundStage sound(o.assets, o.media, o.soundLog, err);
    GameConfig config;
    config.assets = o.assets;
    config.seed = o.seed;
    config.developer = o.developer;
    config.notices = &err;
    config.platform = &platform;
    config.audio = &sound.out();
    GameHost host(store.store(), trace, config);
    Desktop desktop(o, *device, host, scenario.has_value());
    forward.to = &desktop;
    desktop.setPlatform(&platform);
    host.setFrameListener(&desktop);
    desktop.setSound(&sound);

    const Wall::time_point began = Wall::now();
    int status = 0;
    if (scenario) {
        if (o.trace) { // as `village run` heads each file's trace
            trace.flush();
            (*o.trace == "-" ? out : traceFile) << "# " << scenario->path << "\n";
        }
        ScenarioPlayer player(host);
        try {
            status = player.playAndTell(*scenario, out, err);
        } catch (const StopPlaying&) {
            status = 0; // stopped before its end, every check so far held
        }
        trace.flush();
        out << (status == 0) << " passed, " << (status != 0) << " failed\n";
    } else {
        std::vector<std::string> problems = host.boot();
        if (problems.empty()) {
            desktop.mirror();
            problems = desktop.problems();
        }
        if (!problems.empty()) {
            for (auto& p : problems) err << p << "\n";
            return 2;
        }
        try {
            desktop.run();
        } catch (const StopPlaying&) {
        } catch (const Unusable& u) {
            err << u.what << "\n";
            status = 2;
        }
    }
    const double simulated = desktop.simulated();
    const double frames = static_cast<double>(desktop.drawn());
    host.quit(); // the store is committed, as the menu's exit does
    trace.flush();

    if (Recorder* r = desktop.recorder()) {
        std::ofstream rec(*o.record, std::ios::binary | std::ios::trunc);
        rec << r->text();
        if (!rec) {
            err << "village play: cannot write the recording to " << o.record->string() << "\n";
            status = std::max(status, 2);
        }
    }
    if (desktop.screenshotFailed()) {
        err << "village play: a screenshot could not be written\n";
        status = std::max(status, 2);
    }
    if (o.stats) {
        const double wall = std::chrono::duration<double>(Wall::now() - began).count();
        std::ostringstream line;
        line.setf(std::ios::fixed);
        line.precision(1);
        line << "drawn " << desktop.drawn() << " frames in " << wall << " s ("
             << (wall > 0 ? frames / wall : 0) << " fps), simulated " << simulated << " s\n";
        const WorldView::Counts c = desktop.drawnWorld();
        line << "last picture: " << c.nodes << " objects, " << c.calls << " draw calls, "
             << c.triangles << " triangles\n";
        out << line.str();
    }
    return status;
}

} // namespace village
