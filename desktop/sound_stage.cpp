/*
 * Loads the sound book, fills in the mixer's settings and opens the sound device on a second
 * thread, then feeds the game's frame output to the mixer and the subtitles. The opening thread
 * reads config_ and writes mixer_ and openError_ without a lock, so the constructor finishes
 * config_ before starting it. The other methods here call settle() first, which joins the thread
 * once and only then fills outs_.
 */
#include "desktop/sound_stage.h"

#include <SDL_thread.h>

#include <system_error>

namespace village {

namespace fs = std::filesystem;

fs::path findMedia(const fs::path& assets) {
    if (fs::exists(assets / "media" / "media.txt")) return assets / "media";
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && fs::exists(exe.parent_path() / "media")) return exe.parent_path() / "media";
    return assets / "media";
}

namespace {

SoundBook readBook(const fs::path& assets, std::ostream& err) {
    std::vector<std::string> problems;
    SoundBook book = SoundBook::read(assets, problems);
    for (const std::string& p : problems) err << "warning: " << p << "\n";
    return book;
}

} // namespace

SoundStage::SoundStage(const fs::path& assets, const std::optional<fs::path>& media,
                       const std::optional<fs::path>& log, std::ostream& err)
    : book_(readBook(assets, err)), err_(err), subtitles_(book_) {
    config_.media = media ? *media : findMedia(assets);
    config_.book = &book_;
    config_.warnings = &err;
    if (!fs::exists(config_.media / "media.txt")) {
        // No sounds made at all: one line says so, not one for every clip.
        err << "warning: no sounds in " << config_.media.string()
            << " (the build makes them); the game plays silently\n";
        // Set before the thread starts, as openMixer reads config_ there.
        config_.warnings = nullptr;
    }
    if (log) {
        log_.open(*log, std::ios::binary | std::ios::trunc);
        if (log_)
            config_.log = &log_;
        else
            err << "warning: cannot write the sound log to " << log->string() << "\n";
    }
    opening_ = SDL_CreateThread(&SoundStage::openMixer, "village sound", this);
    if (!opening_) openMixer(this); // no thread to be had: here, then
}

SoundStage::~SoundStage() {
    // The opening thread writes into this object, so it must be joined before any member is
    // destroyed.
    settle();
}

int SoundStage::openMixer(void* stage) {
    auto* s = static_cast<SoundStage*>(stage);
    s->mixer_ = Mixer::open(s->config_, s->openError_);
    return 0;
}

void SoundStage::finishOpening() {
    settled_ = true;
    if (opening_) {
        SDL_WaitThread(opening_, nullptr);
        opening_ = nullptr;
    }
    if (mixer_)
        outs_.add(mixer_.get());
    else
        err_ << "warning: " << openError_ << "; the game plays without sound\n";
    outs_.add(&subtitles_);
}

void SoundStage::take(FrameOutput& output) {
    settle();
    // Settings go in before the clip events, so a clip starting in this output meets the new
    // volumes; the pause comes last.
    follow(output.presentation().sound);
    outs_.take(output);
    pause(output.presentation().paused);
}

void SoundStage::pause(bool paused) {
    settle();
    if (paused == paused_) return;
    paused_ = paused;
    if (mixer_) mixer_->pause(paused);
}

void SoundStage::follow(const SoundSettings& l) {
    settle();
    // applied_ is empty at first and equals no settings, so the first call applies them all,
    // defaults included.
    if (applied_ == l) return;
    applied_ = l;
    if (mixer_) {
        mixer_->setVolume(SoundKind::music, l.music);
        mixer_->setVolume(SoundKind::voice, l.voice);
        mixer_->setVolume(SoundKind::effect, l.effects);
    }
    subtitles_.setEnabled(l.subtitles);
    subtitles_.setSpoken(l.subtitleLanguage == 1);
}

} // namespace village
