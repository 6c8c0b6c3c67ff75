// Makes the game's placeholder media at build time: every voice clip spoken by espeak-ng from
// assets/voices.txt, every effect and music track synthesized by sox from assets/sounds.txt,
// each fitted to the clip's length in the scene files (trimmed, or padded with silence). Offline
// and the same files every run.
//
//   media_gen --assets DIR --out DIR [--jobs N] [--check]
//
// Before anything is made the data is checked against the scenes: a line for a clip no scene
// has, and a voice clip of a scene without a line, are errors named `file:line`. --check stops
// there. Exit status 0 when every file was made, 1 on a problem.

#include "desktop/sound_book.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace village;

namespace {

struct SceneClip {
    std::string name;
    double length = 0;
    bool loop = false;
    std::string where; // file:line of its object
};

// Every clip of every scene file in the folder, by name.
std::map<std::string, SceneClip> sceneClips(const fs::path& assets,
                                            std::vector<std::string>& problems) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(assets)) {
        const std::string n = e.path().filename().string();
        if (n.starts_with("scene") && e.path().extension() == ".toml") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    std::map<std::string, SceneClip> clips;
    for (const fs::path& f : files) {
        toml::table doc;
        try {
            doc = toml::parse_file(f.string());
        } catch (const toml::parse_error& e) {
            problems.push_back(f.string() + ":" + std::to_string(e.source().begin.line) + ": " +
                               std::string(e.description()));
            continue;
        }
        const toml::array* objects = doc["object"].as_array();
        if (!objects) continue;
        for (const toml::node& n : *objects) {
            const toml::table* o = n.as_table();
            if (!o) continue;
            const toml::table* clip = (*o)["clip"].as_table();
            auto name = (*o)["name"].value<std::string>();
            if (!clip || !name) continue;
            SceneClip c;
            c.name = *name;
            c.length = (*clip)["length"].value<double>().value_or(0.0);
            c.loop = (*clip)["loop"].value<bool>().value_or(false);
            c.where = f.string() + ":" + std::to_string(o->source().begin.line);
            clips.emplace(c.name, std::move(c));
        }
    }
    return clips;
}

// One clip's commands, run one after the other; `check`, when set, runs after command
// `checkAfter` and stops the build with its message.
struct Job {
    std::string clip;
    std::vector<std::vector<std::string>> commands;
    std::size_t next = 0;
    std::size_t checkAfter = 0;
    std::function<std::string()> check;
};

// How long the words of a spoken WAV last, from the first sound to the last, in seconds;
// negative when the file is not the 16-bit mono WAV espeak-ng writes.
double spokenSeconds(const fs::path& wav) {
    std::ifstream in(wav, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
        return v;
    };
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return -1;
    std::uint32_t rate = 0;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::uint32_t size = u32(at + 4);
        if (b.compare(at, 4, "fmt ") == 0 && at + 16 <= b.size()) rate = u32(at + 12);
        if (b.compare(at, 4, "data") == 0) {
            if (rate == 0) return -1;
            const std::size_t from = at + 8;
            const std::size_t n = std::min<std::size_t>(size, b.size() - from) / 2;
            std::size_t first = n, last = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const auto lo = static_cast<unsigned char>(b[from + 2 * i]);
                const auto hi = static_cast<unsigned char>(b[from + 2 * i + 1]);
                const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | hi << 8));
                if (std::abs(static_cast<int>(v)) > 160) { // about 0.5% of full scale
                    first = std::min(first, i);
                    last = i;
                }
            }
            return first >= n ? 0.0 : static_cast<double>(last - first + 1) / rate;
        }
        at += 8 + size + (size & 1);
    }
    return -1;
}

std::string seconds(double s) {
    std::ostringstream o;
    o.precision(6);
    o << std::fixed << s;
    return o.str();
}

// Pads with the whole length first and trims to it, so short and long sounds both come out at
// exactly the clip's length.
// `lead` first drops the silence espeak-ng puts before the words, so a short clip keeps them;
// `shift` moves a voice's pitch by that many cents without changing its length.
std::vector<std::string> fitCommand(const fs::path& in, const fs::path& out, double length,
                                    bool lead = false, int shift = 0) {
    std::vector<std::string> cmd = {"sox",   "-V1", "-D", "-R", in.string(), "-r",
                                    "22050", "-c",  "1",  "-b", "16",        out.string()};
    if (lead) cmd.insert(cmd.end(), {"silence", "1", "0.01", "0.5%"});
    if (shift != 0) cmd.insert(cmd.end(), {"pitch", std::to_string(shift)});
    cmd.insert(cmd.end(), {"pad", "0", seconds(length), "trim", "0", seconds(length)});
    return cmd;
}

constexpr const char* kTongueName[] = {"English", "Farsi", "Turki"};

Job voiceJob(const SoundBook& book, const SpokenLine& line, bool second, const SceneClip& clip,
             const fs::path& work) {
    const Speaker& who = *book.speaker(line.speaker);
    const SpeechVoice& v = second ? who.second : who.first;
    const Tongue tongue = second ? Tongue::turki : Tongue::farsi;
    // The words go through a file, so no line can ever be read as an option.
    const fs::path words = work / (clip.name + ".txt");
    std::ofstream(words, std::ios::binary) << line.words(tongue) << '\n';
    const fs::path spoken = work / (clip.name + ".spoken.wav");
    Job j{clip.name, {}, 0, 0, {}};
    j.commands.push_back({"espeak-ng", "-v", v.voice, "-s", std::to_string(v.wpm), "-p",
                          std::to_string(v.pitch), "-f", words.string(), "-w", spoken.string()});
    // Words longer than their clip would be cut off mid-sentence: the writer shortens them.
    const std::string where = book.voicesPath() + ":" + std::to_string(line.rowOf(tongue));
    const double length = clip.length;
    const std::string name = clip.name;
    j.checkAfter = 1;
    j.check = [spoken, where, length, name, tongue]() -> std::string {
        const double said = spokenSeconds(spoken);
        if (said < 0) return "media_gen: espeak-ng wrote no readable sound for " + name;
        if (said <= length) return "";
        std::ostringstream m;
        m.precision(2);
        m << std::fixed << where << ": the " << kTongueName[static_cast<int>(tongue)]
          << " words of " << name << " take " << said << " s to say, longer than the clip ("
          << length << " s): shorten them, or speak them faster";
        return m.str();
    };
    j.commands.push_back(
        fitCommand(spoken, work / (clip.name + ".wav"), clip.length, true, v.shift));
    return j;
}

Job effectJob(const SoundRecipe& r, const SceneClip& clip, const fs::path& work) {
    const fs::path made = work / (clip.name + ".made.wav");
    std::vector<std::string> synth = {"sox", "-V1", "-D", "-R",    "-r", "44100", "-c",
                                      "1",   "-n",  "-r", "22050", "-b", "16",    made.string()};
    synth.insert(synth.end(), r.args.begin(), r.args.end());
    Job j{clip.name, {}, 0, 0, {}};
    j.commands.push_back(std::move(synth));
    j.commands.push_back(fitCommand(made, work / (clip.name + ".wav"), clip.length));
    return j;
}

std::vector<std::string> chordNotes(const std::string& chord) {
    std::vector<std::string> notes;
    std::size_t start = 0;
    while (true) {
        const std::size_t plus = chord.find('+', start);
        notes.push_back(chord.substr(start, plus - start));
        if (plus == std::string::npos) return notes;
        start = plus + 1;
    }
}

// A loop of chords, each `beats` long at `bpm`; the mixer loops the file as it is.
Job musicJob(const SoundRecipe& r, const SceneClip& clip, const fs::path& work) {
    const double length = 60.0 * r.beats / r.bpm;
    Job j{clip.name, {}, 0, 0, {}};
    std::vector<std::string> join = {"sox", "-V1", "-D"};
    for (std::size_t k = 0; k < r.args.size(); ++k) {
        const std::vector<std::string> notes = chordNotes(r.args[k]);
        const fs::path part = work / (clip.name + ".chord" + std::to_string(k) + ".wav");
        std::vector<std::string> cmd = {"sox",   "-V1",          "-D", "-R",
                                        "-r",    "44100",        "-c", std::to_string(notes.size()),
                                        "-n",    "-c",           "1",  "-r",
                                        "22050", "-b",           "16", part.string(),
                                        "synth", seconds(length)};
        for (const std::string& n : notes) {
            cmd.push_back(r.wave);
            cmd.push_back(n);
        }
        cmd.insert(cmd.end(), {"fade", "0.01", seconds(length), "0.08", "gain", "-n", "-8"});
        j.commands.push_back(std::move(cmd));
        join.push_back(part.string());
    }
    // A looping track stays the loop it is; one that plays once is fitted like any sound.
    const fs::path joined = work / (clip.name + (clip.loop ? ".wav" : ".joined.wav"));
    join.push_back(joined.string());
    j.commands.push_back(std::move(join));
    if (!clip.loop)
        j.commands.push_back(fitCommand(joined, work / (clip.name + ".wav"), clip.length));
    return j;
}

struct Running {
    std::size_t job;
    fs::path err;
};

pid_t spawn(const std::vector<std::string>& argv, const fs::path& err) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    return pid;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    std::string t = s.str();
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    return t;
}

// Runs every job's commands, up to `jobs` clips at once. Returns false on the first failure.
bool runAll(std::vector<Job>& all, unsigned jobs, const fs::path& work) {
    std::map<pid_t, Running> running;
    std::size_t queued = 0;
    bool ok = true, tooLong = false;
    auto startNext = [&](std::size_t i) {
        Job& j = all[i];
        const fs::path err = work / (j.clip + "." + std::to_string(j.next) + ".err");
        const pid_t pid = spawn(j.commands[j.next], err);
        if (pid < 0) {
            std::cerr << "media_gen: cannot run " << j.commands[j.next][0] << " for " << j.clip
                      << ": " << std::strerror(errno)
                      << " (scripts/setup installs espeak-ng and sox)\n";
            ok = false;
            return;
        }
        running.emplace(pid, Running{i, err});
    };
    while (ok && (queued < all.size() || !running.empty())) {
        while (ok && queued < all.size() && running.size() < jobs) startNext(queued++);
        if (running.empty()) break;
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) break;
        auto it = running.find(pid);
        if (it == running.end()) continue;
        const Running r = it->second;
        running.erase(it);
        Job& j = all[r.job];
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::cerr << "media_gen: " << j.commands[j.next][0] << " failed for " << j.clip << ": "
                      << slurp(r.err) << "\n";
            ok = false;
            break;
        }
        ++j.next;
        if (j.check && j.next == j.checkAfter) {
            if (std::string problem = j.check(); !problem.empty()) {
                std::cerr << problem << "\n";
                tooLong = true;
                continue; // the other clips go on, so every line too long is named at once
            }
        }
        if (j.next < j.commands.size()) startNext(r.job);
    }
    for (auto& [pid, r] : running) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
    return ok && !tooLong;
}

int usage() {
    std::cerr << "usage: media_gen --assets DIR --out DIR [--jobs N] [--check]\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    fs::path assets, out;
    unsigned jobs = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    bool checkOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--assets" && i + 1 < argc) {
            assets = argv[++i];
        } else if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--jobs" && i + 1 < argc) {
            jobs = static_cast<unsigned>(std::clamp(std::atoi(argv[++i]), 1, 64));
        } else if (a == "--check") {
            checkOnly = true;
        } else {
            return usage();
        }
    }
    if (assets.empty() || (out.empty() && !checkOnly)) return usage();

    std::vector<std::string> problems;
    const SoundBook book = SoundBook::read(assets, problems);
    const std::map<std::string, SceneClip> clips = sceneClips(assets, problems);

    for (const SpokenLine& l : book.lines()) {
        for (const std::string* c : {&l.clip, &l.secondClip}) {
            if (!c->empty() && !clips.count(*c))
                problems.push_back(book.voicesPath() + ":" + std::to_string(l.line) +
                                   ": no scene has the clip " + *c);
        }
    }
    std::vector<std::string> silent;
    for (const auto& [name, c] : clips) {
        if (book.lineOf(name) || book.recipeOf(name)) continue;
        if (isVoiceClipName(name))
            problems.push_back(c.where + ": the voice clip " + name + " has no line in " +
                               book.voicesPath());
        else
            silent.push_back(c.where + ": the clip " + name + " has no sound in " +
                             book.soundsPath() + "; it plays silently");
    }
    for (const std::string& p : problems) std::cerr << p << "\n";
    if (!problems.empty()) return 1;
    for (const std::string& s : silent) std::cerr << "warning: " << s << "\n";
    if (checkOnly) return 0;

    const fs::path work = out / ".work";
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work);
    std::vector<Job> all;
    for (const auto& [name, c] : clips) {
        if (const SpokenLine* l = book.lineOf(name)) {
            all.push_back(voiceJob(book, *l, name == l->secondClip, c, work));
        } else if (const SoundRecipe* r = book.recipeOf(name)) {
            if (r->kind == SoundKind::music)
                all.push_back(musicJob(*r, c, work));
            else
                all.push_back(effectJob(*r, c, work));
        }
    }
    if (!runAll(all, jobs, work)) return 1;

    // Only now does the folder change: stale files go, the new ones move in, the index last.
    for (const auto& e : fs::directory_iterator(out))
        if (e.path().extension() == ".wav") fs::remove(e.path());
    std::ostringstream index;
    index << "# Made by media_gen from voices.txt, sounds.txt and the scene files; do not edit.\n";
    for (const Job& j : all) {
        fs::rename(work / (j.clip + ".wav"), out / (j.clip + ".wav"));
        index << j.clip << ".wav\n";
    }
    fs::remove_all(work, ec);
    std::ofstream(out / "media.txt", std::ios::binary) << index.str();
    return 0;
}
