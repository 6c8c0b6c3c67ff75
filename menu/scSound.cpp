/*
 * Keeps the sound, subtitle and window choices in the preference store and mirrors them into the
 * runtime's presentation and onto the labels. A sound or subtitle button writes its key and calls
 * show(), which reads the settings back, so the store stays the one source for both. The window
 * buttons change a copy of the stored settings and hand it to chooseWindow(), which stores and
 * publishes it. onAwake() publishes the levels before onStart() touches a label, and onUpdate()
 * redraws the window texts when the stored window settings differ from those shown.
 */
#include "menu/scSound.h"

#include "engine/runtime.h"

#include <algorithm>
#include <string>
#include <variant>

namespace village {

namespace {

// Absent, or not a number: as if never chosen.
int volumeAt(const PrefStore& store, std::string_view key) {
    const PrefValue* v = store.find(key);
    if (!v || !std::holds_alternative<std::int32_t>(*v)) return 100;
    // A stored 130 reads as 100, and -5 as 0.
    return std::clamp(std::get<std::int32_t>(*v), 0, 100);
}

} // namespace

SoundLevels readSoundLevels(const PrefStore& store) {
    SoundLevels l;
    l.music = volumeAt(store, kMusicVolumeKey);
    l.voice = volumeAt(store, kVoiceVolumeKey);
    l.effects = volumeAt(store, kEffectsVolumeKey);
    // Only a stored 2 turns subtitles off; any other number leaves them on.
    l.subtitles = store.getInt(kSubtitlesKey) != 2;
    l.subtitleLanguage = store.getInt(kSubtitleLanguageKey) == 1 ? 1 : 0;
    return l;
}

void scSound::describe(Describe& d) {
    d.label("txtMusicVolume", txtMusicVolume);
    d.label("txtVoiceVolume", txtVoiceVolume);
    d.label("txtEffectsVolume", txtEffectsVolume);
    d.label("txtSubtitles", txtSubtitles);
    d.label("txtSubtitleLanguage", txtSubtitleLanguage);
    d.op<&scSound::buttMusicLouder>("buttMusicLouder");
    d.op<&scSound::buttMusicSofter>("buttMusicSofter");
    d.op<&scSound::buttVoiceLouder>("buttVoiceLouder");
    d.op<&scSound::buttVoiceSofter>("buttVoiceSofter");
    d.op<&scSound::buttEffectsLouder>("buttEffectsLouder");
    d.op<&scSound::buttEffectsSofter>("buttEffectsSofter");
    d.op<&scSound::buttSubtitles>("buttSubtitles");
    d.op<&scSound::buttSubtitleLanguage>("buttSubtitleLanguage");
    d.label("txtWindowMode", txtWindowMode);
    d.label("txtResolution", txtResolution);
    d.op<&scSound::buttWindowMode>("buttWindowMode");
    d.op<&scSound::buttResolution>("buttResolution");
}

void scSound::onAwake() {
    present();
}

void scSound::onStart() {
    show();
}

void scSound::present() {
    const SoundLevels l = readSoundLevels(rt().prefs().store());
    SoundSettings& s = rt().presentation().sound;
    s.music = l.music, s.voice = l.voice, s.effects = l.effects, s.subtitles = l.subtitles;
}

void scSound::change(std::string_view key, int by) {
    Prefs& p = rt().prefs();
    // The step starts from the clamped reading, so a key never set counts as 100: a step of -10
    // would store 90, and a step up stays at 100.
    p.setInt(key, std::clamp(volumeAt(p.store(), key) + by, 0, 100));
    show();
}

void scSound::buttMusicLouder() {
    change(kMusicVolumeKey, kStep);
}
void scSound::buttMusicSofter() {
    change(kMusicVolumeKey, -kStep);
}
void scSound::buttVoiceLouder() {
    change(kVoiceVolumeKey, kStep);
}
void scSound::buttVoiceSofter() {
    change(kVoiceVolumeKey, -kStep);
}
void scSound::buttEffectsLouder() {
    change(kEffectsVolumeKey, kStep);
}
void scSound::buttEffectsSofter() {
    change(kEffectsVolumeKey, -kStep);
}

void scSound::buttSubtitles() {
    Prefs& p = rt().prefs();
    p.setInt(kSubtitlesKey, p.getInt(kSubtitlesKey) == 2 ? 1 : 2);
    show();
}

void scSound::buttSubtitleLanguage() {
    Prefs& p = rt().prefs();
    p.setInt(kSubtitleLanguageKey, p.getInt(kSubtitleLanguageKey) == 1 ? 0 : 1);
    show();
}

void scSound::buttWindowMode() {
    WindowSettings w = readWindow(rt().prefs().store());
    w.fullscreen = !w.fullscreen;
    chooseWindow(w);
}

void scSound::buttResolution() {
    WindowSettings w = readWindow(rt().prefs().store());
    // An exact match moves one entry on, the last wrapping to the first. A size not in the list
    // goes to the first entry of larger area; if none is larger, next stays 0. For that to be the
    // next size up, the list must run from small to large.
    const long area = static_cast<long>(w.width) * w.height;
    std::size_t next = 0;
    for (std::size_t i = 0; i < kWindowSizes.size(); ++i) {
        const Size s = kWindowSizes[i];
        if (s.width == w.width && s.height == w.height) {
            next = (i + 1) % kWindowSizes.size();
            break;
        }
        if (static_cast<long>(s.width) * s.height > area) {
            next = i;
            break;
        }
    }
    // The size last asked for, cut down by a display too small for it: on past it, so the
    // button does not ask for the same size again and again.
    if (asked_ &&
        (w.width < kWindowSizes[*asked_].width || w.height < kWindowSizes[*asked_].height)) {
        // Say entry 2 was asked for and the display cut it to an unlisted size of smaller area:
        // the search above could land on entry 2 again, so the choice moves to entry 3, or to 0
        // past the end. A listed size keeps the search's result.
        bool listed = false;
        for (const Size s : kWindowSizes)
            listed = listed || (s.width == w.width && s.height == w.height);
        if (!listed) next = (*asked_ + 1) % kWindowSizes.size();
    }
    asked_ = next;
    w.width = kWindowSizes[next].width, w.height = kWindowSizes[next].height;
    chooseWindow(w);
}

void scSound::chooseWindow(const WindowSettings& w) {
    Prefs& p = rt().prefs();
    const WindowSettings now = readWindow(p.store());
    // Width and height are written as a pair, and only when one differs, so switching the mode
    // leaves the size keys untouched.
    if (now.width != w.width || now.height != w.height) {
        p.setInt(kWindowWidthKey, w.width);
        p.setInt(kWindowHeightKey, w.height);
    }
    if (now.fullscreen != w.fullscreen) p.setInt(kFullscreenKey, w.fullscreen ? 1 : 2);
    WindowChoice& c = rt().presentation().window;
    c.fullscreen = w.fullscreen, c.width = w.width, c.height = w.height;
    // Goes up on every call, even when mode and size come out as before.
    ++c.version;
    showWindow();
}

void scSound::onUpdate() {
    // A press here has already updated shownWindow_ through chooseWindow(); this catches a change
    // that reached the store another way.
    if (readWindow(rt().prefs().store()) != shownWindow_) showWindow();
}

void scSound::showWindow() {
    shownWindow_ = readWindow(rt().prefs().store());
    txtWindowMode->setText(shownWindow_.fullscreen ? "Full screen" : "In a window");
    txtResolution->setText("Window size " + std::to_string(shownWindow_.width) + "x" +
                           std::to_string(shownWindow_.height));
}

void scSound::show() {
    showWindow();
    present();
    const SoundLevels l = readSoundLevels(rt().prefs().store());
    txtMusicVolume->setText("Music " + std::to_string(l.music) + "%");
    txtVoiceVolume->setText("Voices " + std::to_string(l.voice) + "%");
    txtEffectsVolume->setText("Effects " + std::to_string(l.effects) + "%");
    txtSubtitles->setText(l.subtitles ? "Subtitles on" : "Subtitles off");
    txtSubtitleLanguage->setText(l.subtitleLanguage == 1 ? "Subtitles as spoken"
                                                         : "Subtitles in English");
    // present() does not carry the subtitle language, so it is handed over here.
    rt().presentation().sound.subtitleLanguage = l.subtitleLanguage;
}

} // namespace village
