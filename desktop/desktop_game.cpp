#include "desktop/desktop_game.h"

#include "app/game_host.h"
#include "app/scenario.h"
#include "app/scenario_player.h"
#include "app/system_platform.h"
#include "desktop/display.h"
#include "desktop/glyph_font.h"
#include "desktop/hands.h"
#include "desktop/recorder.h"
#include "desktop/sound_stage.h"
#include "desktop/stop_signals.h"
#include "desktop/typed_letters.h"
#include "desktop/ui_view.h"
#include "desktop/world_view.h"
#include "engine/controller.h"
#include "engine/store/sqlite_store.h"
#include "engine/window_settings.h"

#include <GL/gl.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>
#include <thread>

namespace village {

using namespace irr;
using Wall = std::chrono::steady_clock;

namespace {

// Debian's fonts-dejavu-core.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Drawn frames a second at most when the display's rate does not hold them back, and at most
// with it (a display that claims to wait and does not).
constexpr int kFrameCap = 60;
constexpr int kVsyncCap = 240;
// While a menu covers the view nothing there needs more: the main menu must not burn cores.
constexpr int kMenuCap = 30;
// Frames the loop catches up at most after a stall, so the game never races ahead.
constexpr int kMaxCatchUp = 5;
// How long a quality level holds before the window is made again for its smoothing.
constexpr auto kQualitySettles = std::chrono::milliseconds(1800);
// Behind everything, where the sky does not reach.
const video::SColor kSkyColour(255, 140, 180, 225);

bool hasDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

std::string displayName() {
    return hasDisplay() ? std::getenv("DISPLAY") : "(none)";
}

// Why the loop ended: returned, never thrown.
enum class Stop { closed, signalled, quit, quitAt, scenarioEnded, unusable };

// The window and how it was asked for.
struct WindowWish {
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool software = false;
    bool vsync = false;  // the driver waits for the display at each swap
    bool smooth = false; // 4x multisampling, for the Good preset
};

// How long each picture took, for --stats: a fixed array filled as the loop draws (nothing
// allocated while it runs), the pictures of the first second left out (the start, the first
// uploads), read out once at the end.
class FrameTimes {
public:
    explicit FrameTimes(bool on) {
        if (on) times_.resize(kMost);
    }
    // One picture done `seconds` after the one before, `sinceFirst` after the loop's first.
    void add(double seconds, double sinceFirst) {
        if (times_.empty() || sinceFirst < 1.0) return;
        longest_ = std::max(longest_, seconds);
        if (count_ < times_.size()) times_[count_++] = static_cast<float>(seconds);
    }
    void addDrawn(const WorldView::Counts& c) {
        if (times_.empty()) return;
        ++pictures_;
        calls_ += c.calls, triangles_ += c.triangles;
        most_.calls = std::max(most_.calls, c.calls);
        most_.triangles = std::max(most_.triangles, c.triangles);
    }
    // "median ... ms (... fps), 95th percentile ... ms, longest ... ms"; none when too few.
    std::string said() {
        std::ostringstream o;
        o.setf(std::ios::fixed);
        o.precision(1);
        if (count_ > 0) {
            const auto at = [&](double share) {
                float* nth = times_.data() +
                             static_cast<std::size_t>(share * static_cast<double>(count_ - 1));
                std::nth_element(times_.data(), nth, times_.data() + count_);
                return static_cast<double>(*nth) * 1000;
            };
            const double median = at(0.5), p95 = at(0.95);
            o << "after the first second: " << count_ << " pictures, median " << median << " ms ("
              << (median > 0 ? 1000 / median : 0) << " fps), 95th percentile " << p95
              << " ms, longest " << longest_ * 1000 << " ms\n";
        }
        if (pictures_ > 0)
            o << "a picture of the village draws " << calls_ / pictures_ << " calls and "
              << triangles_ / pictures_ << " triangles on average, at most " << most_.calls
              << " and " << most_.triangles << "\n";
        return o.str();
    }

private:
    static constexpr std::size_t kMost = 1 << 18; // over 20 minutes at 200 a second
    std::vector<float> times_;
    std::size_t count_ = 0;
    double longest_ = 0;
    long long pictures_ = 0, calls_ = 0, triangles_ = 0;
    WorldView::Counts most_;
};

// The receiver must exist before the device; it hands events to the game once there is one.
struct Forward final : IEventReceiver {
    IEventReceiver* to = nullptr;
    bool OnEvent(const SEvent& e) override { return to && to->OnEvent(e); }
};

// The display's own size; none when it cannot be asked.
core::dimension2du desktopSize() {
    int w = 0, h = 0;
    if (!screenSize(w, h)) return {0, 0};
    return {static_cast<u32>(w), static_cast<u32>(h)};
}

// A window of width x height cut to the nearest one that the display's room holds, inside
// the window manager's frame; said in one line when it is cut.
void fitToDisplay(int& width, int& height, const WindowRoom& room, std::ostream& err) {
    const int maxW = room.innerWidth(), maxH = room.innerHeight();
    if (maxW <= 0 || maxH <= 0 || (width <= maxW && height <= maxH)) return;
    const int wantW = width, wantH = height;
    width = std::min(width, maxW), height = std::min(height, maxH);
    err << "village play: the display holds a window of at most " << maxW << "x" << maxH
        << "; making it " << width << "x" << height << ", not " << wantW << "x" << wantH << "\n";
}

IrrlichtDevice* openWindow(WindowWish& w, IEventReceiver& receiver, std::ostream& err) {
    const core::dimension2du screen = desktopSize();
    SIrrlichtCreationParameters p;
    if (w.fullscreen && screen.Width > 0) {
        w.width = static_cast<int>(screen.Width), w.height = static_cast<int>(screen.Height);
    } else if (WindowRoom room; windowRoom(room)) {
        fitToDisplay(w.width, w.height, room, err);
    }
    p.WindowSize = core::dimension2du(static_cast<u32>(w.width), static_cast<u32>(w.height));
    // OpenGL's window fills the screen through the window manager (fillScreen), so it can go
    // back and forth; the software renderer's through Irrlicht, on a new window each time.
    p.Fullscreen = w.fullscreen && w.software;
    p.Stencilbuffer = true;
    // Smoothing for Good alone (the materials ask for it at quality 5): at the other levels it
    // changes nothing on screen and costs twice the drawing, most on a processor's OpenGL.
    p.AntiAlias = w.software || !w.smooth ? 0 : 4;
    p.Vsync = false; // Irrlicht 1.8 asks GLX for it before its context is current: an X error
    p.EventReceiver = &receiver;
    p.LoggingLevel = ELL_ERROR;
    p.DriverType = w.software ? video::EDT_BURNINGSVIDEO : video::EDT_OPENGL;
    IrrlichtDevice* d = createDeviceEx(p);
    // A display busy with many clients can refuse one for a moment ("Could not open display"):
    // it is asked again, for OpenGL before the software renderer is taken.
    for (int again = 0; !d && again < 2; ++again) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        d = createDeviceEx(p);
    }
    if (!d && !w.software) {
        err << "village play: no OpenGL here; drawing with the software renderer\n";
        w.software = true;
        p.DriverType = video::EDT_BURNINGSVIDEO;
        p.AntiAlias = 0;
        d = createDeviceEx(p);
    }
    if (!d) return nullptr;
    exitWhenTheDisplayGoes();
    w.vsync = !w.software && askForVsync();
    d->setWindowCaption(L"Village");
    d->setResizable(true);
    if (w.fullscreen && !w.software) {
        const video::SExposedVideoData& x = d->getVideoDriver()->getExposedVideoData();
        fillScreen(x.OpenGLLinux.X11Display, x.OpenGLLinux.X11Window, true, w.width, w.height);
    }
    return d;
}

// The window, its two views of the game and the hands, in one loop: the events, the frames of
// the game that are due, then one picture.
class Desktop final : public FrameListener, public IEventReceiver {
public:
    Desktop(const PlayOptions& o, GameHost& host, ScenarioPlayer* player, WindowWish wish,
            Forward& forward, std::ostream& err)
        : o_(o), host_(host), player_(player), wish_(wish), forward_(forward), err_(err),
          hands_(o.developer), times_(o.stats) {
        if (o.record) {
            recorder_.emplace(o.seed);
            hands_.setRecorder(&*recorder_);
        }
        shotTaken_.assign(o.screenshots.size(), false);
        clicks_.reserve(16);
        frameLength_ = 1'000'000 / std::max(1, host.config().fps);
        windowedW_ = wish.width, windowedH_ = wish.height;
    }
    ~Desktop() override {
        host_.setFrameListener(nullptr); // the host may outlive it
        closeWindow();
    }

    bool open() {
        device_ = openWindow(wish_, forward_, err_);
        if (!device_) return false;
        forward_.to = this;
        if (!wish_.fullscreen) windowedW_ = wish_.width, windowedH_ = wish_.height; // as opened
        driver_ = device_->getVideoDriver();
        const video::SExposedVideoData& x = driver_->getExposedVideoData();
        typed_ = std::make_unique<TypedLetters>(x.OpenGLLinux.X11Display, x.OpenGLLinux.X11Window);
        return true;
    }

    Hands& hands() { return hands_; }
    void setPlatform(SystemPlatform* p) { platform_ = p; }
    void setStopSignals(StopSignals* s) { stops_ = s; }
    void setSound(SoundStage* sound) { sound_ = sound; }
    const std::vector<std::string>& problems() const { return problems_; }
    long drawn() const { return drawn_; }
    WorldView::Counts drawnWorld() const { return lastCounts_; } // of the last picture drawn
    FrameTimes& frameTimes() { return times_; }
    Recorder* recorder() { return recorder_ ? &*recorder_ : nullptr; }
    bool screenshotFailed() const { return shotFailed_; }
    double simulated() const { return toSeconds(simulated_); }
    // The window as the player leaves it: its size as a window, and whether it fills the screen.
    WindowSettings window() const { return {windowedW_, windowedH_, wish_.fullscreen}; }

    // The views follow the game when it boots or loads a scene.
    void mirror() {
        if (!host_.running()) return;
        Runtime& rt = host_.runtime();
        if (host_.boots() == boots_ && rt.sceneLoads() == loads_ && world_) return;
        boots_ = host_.boots();
        loads_ = rt.sceneLoads();
        ui_.reset();
        world_.reset();
        world_ = std::make_unique<WorldView>(*device_, rt.scene());
        ui_ = std::make_unique<UiView>(*device_, rt.scene());
        ui_->layout(driver_->getScreenSize());
        problems_ = world_->problems();
        if (!player_) rt.setInputSource(&hands_);
    }

    void afterFrame() override {
        Runtime& rt = host_.runtime();
        simulated_ += rt.frameTime(); // paused time counts: --quit-at and --stats are the clock's
        if (recorder_) recorder_->frameRan();
        mirror();
        followChoice(rt.output().presentation().window);
        if (sound_)
            sound_->take(rt.output());
        else
            rt.output().drain();
        if (world_) world_->capture();
    }

    void runtimeEnding() override {
        if (sound_) sound_->take(host_.runtime().output()); // its clips are silenced
        choiceSeen_ = 0; // the next runtime counts its choices from the start
        ui_.reset();     // they show a scene that goes now
        world_.reset();
    }

    // The one loop, until the window closes, the game quits, the scenario ends or --quit-at.
    Stop run() {
        Wall::time_point start = Wall::now(), lastDraw = start;
        Wall::time_point firstDrawn{}, lastDrawn{};
        Time scheduled = 0; // the wall time, from start, of the last frame run
        for (;;) {
            if (!device_->run()) return Stop::closed;
            if (stops_ && stops_->arrived()) return Stop::signalled;
            if (toggleWanted_) toggleFullscreen();
            if (resizeWanted_) resizeWindow();
            followQuality();
            if (!device_) return Stop::unusable; // its line is in problems()
            const Wall::time_point now = Wall::now();
            const double shown = std::chrono::duration<double>(now - lastDraw).count();
            lastDraw = now;
            betweenFrames(shown);
            if (!player_ && (!host_.running() || (platform_ && platform_->quitRequested())))
                return Stop::quit;

            const Time due =
                std::chrono::duration_cast<std::chrono::microseconds>(now - start).count();
            int ran = 0;
            while (scheduled + frameLength_ <= due) {
                if (ran == kMaxCatchUp) { // behind for good: carry on from now
                    start += std::chrono::microseconds(due - scheduled - frameLength_);
                    break;
                }
                if (player_) {
                    if (!player_->next()) return Stop::scenarioEnded;
                } else {
                    if (!host_.running()) return Stop::quit;
                    host_.frame();
                }
                scheduled += frameLength_;
                ++ran;
                if (!problems_.empty()) return Stop::unusable;
                takeShots();
                if (o_.quitAt && toSeconds(simulated_) + 1e-9 >= *o_.quitAt) return Stop::quitAt;
            }
            if (!host_.running()) return player_ ? Stop::scenarioEnded : Stop::quit;
            const double between = std::clamp(
                static_cast<double>(due - scheduled) / static_cast<double>(frameLength_), 0.0, 1.0);
            draw(between);
            if (o_.stats) {
                const Wall::time_point done = Wall::now();
                if (firstDrawn == Wall::time_point{})
                    firstDrawn = done;
                else
                    times_.add(std::chrono::duration<double>(done - lastDrawn).count(),
                               std::chrono::duration<double>(done - firstDrawn).count());
                lastDrawn = done;
            }
            pace(now);
        }
    }

    // One picture of the game as it stands, `between` of the way from the frame before.
    void draw(double between = 1) {
        mirror();
        if (!world_ || !host_.running()) return;
        Runtime& rt = host_.runtime();
        const FrameOutput& out = rt.output();
        const core::dimension2du size = driver_->getScreenSize();
        if (size != laidOut_) relayout(size);
        if (out.presentation().paused) between = 1; // the world stands still
        WorldView::Turn turn;
        if (FirstPersonController* c = rt.scene().player()) {
            constexpr double kRad = std::numbers::pi / 180.0;
            turn.yaw = hands_.pendingLookX() * c->xSensitivity() * kRad;
            turn.pitch = hands_.pendingLookY() * c->ySensitivity() * kRad;
        }
        world_->sync(toSeconds(out.now()), out.qualityLevel(), between, turn);
        ui_->sync();
        if (driver_->getDriverType() == video::EDT_OPENGL) {
            driver_->beginScene(false, false);
            clearAll(kSkyColour);
        } else
            driver_->beginScene(true, true, kSkyColour);
        device_->getSceneManager()->drawAll();
        if (o_.stats) { // the views are gone by the time it is told
            lastCounts_ = world_->counts();
            times_.addDrawn(lastCounts_);
        }
        gui::IGUIFont& font = *device_->getGUIEnvironment()->getSkin()->getFont();
        world_->drawTags(font);
        ui_->drawHud(*driver_, font, out.presentation(), walking(), goalOnScreen());
        device_->getGUIEnvironment()->drawAll();
        if (sound_) sound_->drawSubtitles(*driver_, font);
        drawNotice(font);
        if (driver_->getDriverType() == video::EDT_OPENGL && pendingShot_) readBack();
        driver_->endScene();
        ++drawn_;
    }

    bool OnEvent(const SEvent& e) override {
        switch (e.EventType) {
        case EET_KEY_INPUT_EVENT: {
            const bool down = e.KeyInput.PressedDown;
            if (down &&
                (e.KeyInput.Key == KEY_F11 || (e.KeyInput.Key == KEY_RETURN && altHeld()))) {
                toggleWanted_ = true;
                return true;
            }
            if (e.KeyInput.Key == KEY_MENU || e.KeyInput.Key == KEY_LMENU) alt_ = down;
            if (player_) return true;
            gui::IGUIElement* focus = device_->getGUIEnvironment()->getFocus();
            if (focus && focus->getType() == gui::EGUIET_EDIT_BOX && e.KeyInput.Key != KEY_ESCAPE) {
                // Typing a name: the letters come from typed_, in order, Persian ones too. A
                // key Irrlicht cannot read (one bound for a moment to a Persian letter) reaches
                // it as Backspace without the character a real Backspace brings.
                const wchar_t c = e.KeyInput.Char;
                const bool unread = e.KeyInput.Key == KEY_BACK && c == 0;
                return typed_ && typed_->open() && !typing_ && ((c >= 0x20 && c != 0x7f) || unread);
            }
            if (e.KeyInput.Key == KEY_ESCAPE && down) captureWanted_ = false;
            hands_.key(e.KeyInput.Key, down);
            return true;
        }
        case EET_MOUSE_INPUT_EVENT:
            if (player_) return true;
            if (e.MouseInput.Event == EMIE_LMOUSE_PRESSED_DOWN && ui_ &&
                device_->getGUIEnvironment()->getHovered() ==
                    device_->getGUIEnvironment()->getRootGUIElement()) {
                captureWanted_ = true;
                return captured_; // a click that takes the mouse back is no click on the game
            }
            return false;
        case EET_JOYSTICK_INPUT_EVENT:
            if (!player_) hands_.joystick(e.JoystickEvent);
            return true;
        case EET_GUI_EVENT: {
            if (player_ || !ui_) return false;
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

    // Writes the pictures asked for up to now; one written from outside the loop too.
    void takeShots() {
        const double t = toSeconds(simulated_);
        for (std::size_t i = 0; i < o_.screenshots.size(); ++i)
            if (!shotTaken_[i] && t + 1e-9 >= o_.screenshots[i].seconds) {
                shoot(o_.screenshots[i].file);
                shotTaken_[i] = true;
            }
    }

private:
    bool altHeld() const { return alt_; }

    // Colour, depth and stencil cleared in one: Irrlicht clears the depth alone, which a
    // software OpenGL (llvmpipe) does sample by sample to keep the stencil beside it.
    static void clearAll(video::SColor c) {
        GLboolean depthWrites = GL_TRUE;
        GLint stencilWrites = 0;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites); // as Irrlicht's materials left them
        glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilWrites);
        glClearColor(static_cast<GLfloat>(c.getRed()) / 255,
                     static_cast<GLfloat>(c.getGreen()) / 255,
                     static_cast<GLfloat>(c.getBlue()) / 255, 1);
        glDepthMask(GL_TRUE);
        glStencilMask(~0u);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glDepthMask(depthWrites);
        glStencilMask(static_cast<GLuint>(stencilWrites));
    }

    // Between frames: the clicks of the last events, the look of this drawn frame, the mouse.
    void betweenFrames(double shownSeconds) {
        for (Object* o : clicks_)
            if (host_.running() && host_.click(*o) && recorder_) recorder_->click(o->name());
        clicks_.clear();
        typeLetters();
        mirror();
        const bool active = device_->isWindowActive() || device_->isWindowFocused();
        if (!active && wasActive_) hands_.releaseAll(); // a held key is let go with the focus
        wasActive_ = active;
        if (player_ || !ui_) return;
        hands_.turnFor(std::min(shownSeconds, 0.1));
        gui::ICursorControl* cursor = device_->getCursorControl();
        const bool capture = captureWanted_ && walking() && active;
        if (capture != captured_) cursor->setVisible(!capture);
        const core::dimension2du size = driver_->getScreenSize();
        const core::position2di centre(static_cast<s32>(size.Width / 2),
                                       static_cast<s32>(size.Height / 2));
        if (capture) {
            const core::position2di at = cursor->getPosition();
            if (captured_) hands_.mouseMoved(at.X - centre.X, at.Y - centre.Y);
            if (at != centre) cursor->setPosition(centre);
        }
        captured_ = capture;
    }

    // The player walks: a player in the scene, free to move, the game not paused, and no panel
    // over the middle of the view (the bag's button alone does not count).
    bool walking() const {
        Runtime& rt = host_.runtime();
        const FirstPersonController* c = rt.scene().player();
        if (!c || c->stopMove || c->body().gone() || !c->body().activeInHierarchy()) return false;
        if (rt.output().presentation().paused) return false;
        return !ui_->modalShown();
    }

    // The race's goal as the screen shows it, when the game names one.
    std::optional<UiView::Goal> goalOnScreen() const {
        const std::optional<Vec3>& goal = host_.runtime().output().presentation().goal;
        if (!goal || !world_) return std::nullopt;
        UiView::Goal g;
        core::position2di at;
        if (world_->project(*goal, at, g.metres)) g.at = at;
        return g;
    }

    // Frames are held to the display's rate where the driver waits for it, else to kFrameCap.
    void pace(Wall::time_point frameBegan) {
        if (o_.uncapped) return;
        const int cap = ui_ && ui_->modalShown() ? kMenuCap : wish_.vsync ? kVsyncCap : kFrameCap;
        const auto next = frameBegan + std::chrono::microseconds(1'000'000 / cap);
        if (next > Wall::now()) std::this_thread::sleep_until(next);
    }

    void relayout(core::dimension2du size) {
        laidOut_ = size;
        const double scale = std::min(size.Width / 1280.0, size.Height / 720.0);
        const int pixels = std::max(10, static_cast<int>(std::lround(18 * scale)));
        if (pixels != fontPixels_) {
            fontPixels_ = pixels;
            // A font that shapes Persian; without it the built-in Latin font stays, and the
            // player is told why, once.
            std::string fontError;
            if (GlyphFont* f = GlyphFont::load(*driver_, kFontFile, pixels, fontError)) {
                device_->getGUIEnvironment()->getSkin()->setFont(f);
                f->drop();
            } else if (!fontSaid_) {
                fontSaid_ = true;
                err_ << "village play: " << fontError
                     << "; texts are drawn unshaped, in Latin letters only\n";
            }
        }
        if (ui_) ui_->layout(size);
        if (!wish_.fullscreen && !player_ && size.Width > 0) {
            wish_.width = static_cast<int>(size.Width),
            wish_.height = static_cast<int>(size.Height);
        }
    }

    // F11 or Alt+Enter: the same game over the whole screen, or back in its window.
    void toggleFullscreen() {
        toggleWanted_ = false;
        alt_ = false;
        const bool on = !wish_.fullscreen;
        if (on) windowedW_ = wish_.width, windowedH_ = wish_.height;
        settled_ = Wall::now() + std::chrono::seconds(1);
        if (driver_->getDriverType() == video::EDT_OPENGL) {
            const video::SExposedVideoData& x = driver_->getExposedVideoData();
            fillScreen(x.OpenGLLinux.X11Display, x.OpenGLLinux.X11Window, on, windowedW_,
                       windowedH_);
            wish_.fullscreen = on;
            if (!on) wish_.width = windowedW_, wish_.height = windowedH_;
        } else { // a new window of the other kind
            WindowWish next = wish_;
            next.fullscreen = on;
            next.width = windowedW_, next.height = windowedH_;
            if (!reopen(next)) { // back to what worked
                next.fullscreen = !on;
                if (!reopen(next)) windowLost();
            }
        }
        if (!player_) saveWindow(host_.store(), {windowedW_, windowedH_, wish_.fullscreen});
    }

    // The settings page's window, once for each new choice: over the whole screen or back the
    // way F11 goes, a new size at once where the game is in a window (kept for later where not).
    void followChoice(const WindowChoice& c) {
        if (c.version == 0 || c.version == choiceSeen_) return;
        choiceSeen_ = c.version;
        if (c.fullscreen != wish_.fullscreen) {
            if (c.fullscreen)
                wish_.width = c.width, wish_.height = c.height; // the toggle keeps it for later
            else
                windowedW_ = c.width, windowedH_ = c.height;
            toggleWanted_ = true;
            return;
        }
        windowedW_ = c.width, windowedH_ = c.height;
        if (wish_.fullscreen || (c.width == wish_.width && c.height == wish_.height)) {
            if (!player_) saveWindow(host_.store(), {windowedW_, windowedH_, wish_.fullscreen});
            return;
        }
        resizeWanted_ = true;
    }

    // The window to windowedW_ x windowedH_, or the nearest the display holds, placed whole on
    // it; the software renderer's new window is placed by the window manager.
    void resizeWindow() {
        resizeWanted_ = false;
        WindowRoom room;
        if (windowRoom(room)) fitToDisplay(windowedW_, windowedH_, room, err_);
        if (driver_->getDriverType() == video::EDT_OPENGL) {
            const video::SExposedVideoData& x = driver_->getExposedVideoData();
            sizeWindow(x.OpenGLLinux.X11Display, x.OpenGLLinux.X11Window, windowedW_, windowedH_,
                       room);
            wish_.width = windowedW_, wish_.height = windowedH_;
        } else { // the software renderer's window keeps its size: a new one
            WindowWish next = wish_;
            next.width = windowedW_, next.height = windowedH_;
            if (!reopen(next)) windowLost();
        }
        if (!player_) saveWindow(host_.store(), {windowedW_, windowedH_, wish_.fullscreen});
    }

    // Good smooths its edges, which takes a window made for it: a new device when the level in
    // force has changed that for longer than the stored settings take to come back after a
    // start (1.5 s after the start's Low), so a start or a new scene makes no window twice.
    // The game, its sound and the window's size and mode go on across it.
    void followQuality() {
        if (wish_.software || !host_.running()) return;
        const bool good = host_.runtime().output().qualityLevel() >= 5;
        if (good == wish_.smooth) {
            smoothWanted_.reset();
            return;
        }
        const Wall::time_point now = Wall::now();
        if (!smoothWanted_) smoothWanted_ = now;
        if (now - *smoothWanted_ < kQualitySettles) return;
        smoothWanted_.reset();
        WindowWish next = wish_;
        next.smooth = good;
        if (!reopen(next)) { // back to what worked
            next.smooth = !good;
            if (!reopen(next)) windowLost();
        }
    }

    // Not even the window that worked could be made again: the game stops with one line, its
    // store kept as at any other end.
    void windowLost() {
        problems_.push_back("village play: the window could not be made again on display " +
                            displayName() + "; the game stops");
    }

    // The software renderer's way to another window, and any renderer's to another kind of
    // window: a new device, and new views on it.
    bool reopen(const WindowWish& next) {
        closeWindow();
        wish_ = next;
        if (!open()) return false;
        boots_ = ~0ull;
        laidOut_ = {};
        fontPixels_ = 0;
        captured_ = false;
        mirror();
        return true;
    }

    void closeWindow() {
        if (!device_) return;
        typed_.reset(); // its connection listens to this window
        ui_.reset();
        world_.reset();
        forward_.to = nullptr;
        device_->closeDevice();
        device_->run();
        device_->drop();
        device_ = nullptr;
        driver_ = nullptr;
    }

    // A line the game's host has to say (a link no browser could open), for a few seconds.
    void drawNotice(gui::IGUIFont& font) {
        if (platform_)
            if (std::optional<std::string> n = platform_->takeNotice()) {
                notice_ = wide(*n);
                noticeUntil_ = Wall::now() + std::chrono::seconds(5);
            }
        if (notice_.empty() || Wall::now() > noticeUntil_) return;
        const core::dimension2du size = driver_->getScreenSize();
        const core::dimension2du t = font.getDimension(notice_.c_str());
        const s32 w = static_cast<s32>(t.Width) + 24, h = static_cast<s32>(t.Height) + 12;
        const s32 x = (static_cast<s32>(size.Width) - w) / 2, y = static_cast<s32>(size.Height) / 8;
        driver_->draw2DRectangle(video::SColor(200, 90, 30, 20), core::recti(x, y, x + w, y + h));
        font.draw(notice_.c_str(), core::recti(x, y, x + w, y + h),
                  video::SColor(255, 255, 255, 255), true, true);
    }

    // The letters typed since the last frame, into the text input that has the focus.
    void typeLetters() {
        if (!typed_) return;
        const std::span<const char32_t> letters = typed_->take();
        gui::IGUIElement* focus = device_->getGUIEnvironment()->getFocus();
        if (letters.empty() || !focus || focus->getType() != gui::EGUIET_EDIT_BOX) return;
        typing_ = true;
        for (const char32_t c : letters) {
            SEvent e{};
            e.EventType = EET_KEY_INPUT_EVENT;
            e.KeyInput.Char = static_cast<wchar_t>(c);
            e.KeyInput.Key = static_cast<EKEY_CODE>(0);
            e.KeyInput.PressedDown = true;
            device_->postEventFromUser(e);
        }
        typing_ = false;
    }

    // The OpenGL driver's own screenshot reads the front buffer, black under a virtual display:
    // the picture is read from the back buffer before it is shown.
    void readBack() {
        const core::dimension2du size = driver_->getScreenSize();
        std::vector<unsigned char> px(size.Width * size.Height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, static_cast<GLsizei>(size.Width), static_cast<GLsizei>(size.Height),
                     GL_BGRA, GL_UNSIGNED_BYTE, px.data());
        video::IImage* img = driver_->createImage(video::ECF_A8R8G8B8, size);
        auto* dst = static_cast<unsigned char*>(img->lock());
        const std::size_t row = size.Width * 4;
        for (u32 y = 0; y < size.Height; ++y) // GL's rows go upwards
            std::copy_n(px.data() + (size.Height - 1 - y) * row, row, dst + y * row);
        img->unlock();
        readBack_ = img;
    }

    void shoot(const std::filesystem::path& file) {
        video::IImage* img = nullptr;
        if (driver_->getDriverType() == video::EDT_OPENGL) {
            pendingShot_ = true;
            draw();
            pendingShot_ = false;
            img = readBack_;
            readBack_ = nullptr;
        } else {
            draw();
            img = driver_->createScreenShot();
        }
        if (!img || !driver_->writeImageToFile(img, file.string().c_str())) shotFailed_ = true;
        if (img) img->drop();
    }

    const PlayOptions& o_;
    GameHost& host_;
    ScenarioPlayer* player_; // the scenario played, or none: the player's hands
    WindowWish wish_;
    Forward& forward_;
    std::ostream& err_;
    IrrlichtDevice* device_ = nullptr;
    video::IVideoDriver* driver_ = nullptr;
    Hands hands_;
    std::unique_ptr<TypedLetters> typed_; // on the window open now
    bool typing_ = false;                 // typed_'s letters are on their way to the text input
    std::optional<Recorder> recorder_;
    std::unique_ptr<WorldView> world_;
    std::unique_ptr<UiView> ui_;
    SoundStage* sound_ = nullptr;  // what is heard and the subtitles; none in the tests
    StopSignals* stops_ = nullptr; // Ctrl+C and the like; none in the tests
    SystemPlatform* platform_ = nullptr;
    std::vector<std::string> problems_;
    std::vector<Object*> clicks_;
    std::vector<bool> shotTaken_;
    std::uint64_t boots_ = 0, loads_ = 0;
    Time frameLength_ = 20'000;
    Time simulated_ = 0; // the whole simulated time, over restarts and scene loads
    long drawn_ = 0;
    bool pendingShot_ = false, shotFailed_ = false;
    bool captureWanted_ = true, captured_ = false, wasActive_ = true;
    bool toggleWanted_ = false, alt_ = false, resizeWanted_ = false;
    int choiceSeen_ = 0; // the version of the settings page's window last followed
    int windowedW_ = 1280, windowedH_ = 720;
    Wall::time_point settled_{};
    std::optional<Wall::time_point> smoothWanted_; // since when the level wants other smoothing
    core::dimension2du laidOut_{};
    int fontPixels_ = 0;
    bool fontSaid_ = false;
    WorldView::Counts lastCounts_;
    FrameTimes times_;
    std::wstring notice_;
    Wall::time_point noticeUntil_{};
    video::IImage* readBack_ = nullptr;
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
    StopSignals stops; // before the first thread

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
    // The window as asked for, else as the player left it.
    const WindowSettings kept = scenario ? WindowSettings{} : readWindow(store.store());
    WindowWish wish;
    wish.width = o.width.value_or(kept.width);
    wish.height = o.height.value_or(kept.height);
    wish.fullscreen = o.fullscreen.value_or(kept.fullscreen);
    wish.software = o.software;
    // Smoothing from the start where the stored preset is Good (none stored is Low), so the
    // window need not be made again when the stored settings come back.
    wish.smooth = store.store().getInt("SvGraphic") == 3;

    SystemPlatform platform;
    SoundStage sound(o.assets, o.media, o.soundLog, err); // the device opens beside the window
    GameConfig config;
    config.assets = o.assets;
    config.seed = o.seed;
    config.developer = o.developer;
    config.notices = &err;
    config.platform = &platform;
    config.listens = true;
    GameHost host(store.store(), trace, config);
    std::optional<ScenarioPlayer> player;
    if (scenario) player.emplace(host);
    Forward forward;
    Desktop desktop(o, host, player ? &*player : nullptr, wish, forward, err);
    if (!desktop.open()) {
        err << "village play: cannot open a window on display " << displayName() << "\n";
        return 2;
    }
    sound.settle();
    desktop.setPlatform(&platform);
    desktop.setStopSignals(&stops);
    host.setFrameListener(&desktop);
    desktop.setSound(&sound);

    const Wall::time_point began = Wall::now();
    int status = 0;
    if (scenario) {
        if (o.trace) { // as `village run` heads each file's trace
            trace.flush();
            (*o.trace == "-" ? out : traceFile) << "# " << scenario->path << "\n";
        }
        Stop stop = Stop::unusable;
        if (player->begin(*scenario)) {
            desktop.mirror();
            desktop.takeShots(); // those asked for at 0 s
            stop = desktop.run();
        }
        if (stop == Stop::unusable && !desktop.problems().empty()) {
            for (auto& p : desktop.problems()) err << p << "\n";
            status = 2;
        } else if (stop == Stop::scenarioEnded || stop == Stop::unusable) {
            const ScenarioPlayer::Outcome& r = player->outcome();
            status = r.status;
            if (status == 1) out << r.message << "\n";
            if (status == 2) err << r.message << "\n";
        }
        host.quit();
        trace.flush();
        if (stop == Stop::quitAt || stop == Stop::closed ||
            stop == Stop::signalled) { // its checks after it never ran
            std::ostringstream at;
            at.setf(std::ios::fixed);
            at.precision(2);
            at << desktop.simulated();
            out << scenario->path << ": cut at " << at.str() << " s, before its end ("
                << (stop == Stop::quitAt   ? "--quit-at"
                    : stop == Stop::closed ? "the window closed"
                                           : "stopped by a signal")
                << ")\n";
        } else
            out << (status == 0) << " passed, " << (status != 0) << " failed\n";
    } else {
        // The window in force from the start, so that the settings page shows it.
        saveWindow(store.store(), desktop.window());
        std::vector<std::string> problems = host.boot();
        if (problems.empty()) {
            desktop.mirror();
            problems = desktop.problems();
        }
        if (!problems.empty()) {
            for (auto& p : problems) err << p << "\n";
            return 2;
        }
        desktop.takeShots();
        if (desktop.run() == Stop::unusable) {
            for (auto& p : desktop.problems()) err << p << "\n";
            status = 2;
        }
        saveWindow(store.store(), desktop.window());
    }
    const double simulated = desktop.simulated();
    const double frames = static_cast<double>(desktop.drawn());
    host.quit(); // the store is committed, as the menu's exit does
    store.store().commitBeforeQuit();
    if (store.store().hasUnsavedWrites()) status = std::max(status, 2); // its line says where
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
        out << line.str() << desktop.frameTimes().said();
    }
    return status;
}

} // namespace village
