/*
 * Parses two row-based texts, the voices and the sounds, into speakers, spoken lines and recipes,
 * then indexes the clips by name for the lookups. A row is split into words and checked before its
 * data is stored; a bad one adds a message to the problems list and parsing goes on with the next.
 * The voices depend on row order, since translated words attach to the line row above them. The
 * index is built last, over the finished vectors, and the lookups by clip find nothing without it.
 * Subtitles and returned pointers refer to the book's own data, so the book must outlive them.
 */
#include "desktop/sound_book.h"

#include "desktop/utf8.h"
#include "engine/read_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace village {

namespace {

// The flag outlives the quotes themselves, so a row can tell the keyword fa from the text "fa" and
// demand quotes just where a text belongs.
struct Word {
    std::string text;
    bool quoted = false;
};

std::string at(const std::string& path, int line) {
    return path + ":" + std::to_string(line) + ": ";
}

// Splits one row into words; a text in double quotes (with \" and \\) is one word, and a word
// that begins with # starts a comment (so F#4 is a note). Returns false with `error` set when a
// quote is left open.
bool splitRow(std::string_view row, std::vector<Word>& words, std::string& error) {
    // The parser passes the same vector for row after row, so the words of the row before must go
    // first.
    words.clear();
    std::size_t i = 0;
    while (i < row.size()) {
        const char c = row[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            // The word is stored even when nothing stands between the quotes: "" must count as a
            // word, so that the row keeps its length and the later checks can call the text empty.
            Word w{"", true};
            ++i;
            bool closed = false;
            while (i < row.size()) {
                const char d = row[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\' && i < row.size() && (row[i] == '"' || row[i] == '\\')) {
                    w.text += row[i++];
                } else {
                    w.text += d;
                }
            }
            if (!closed) {
                error = "a text is not closed with \"";
                return false;
            }
            words.push_back(std::move(w));
        } else {
            Word w;
            // A quote ends a bare word too, so ab"c d" gives two words, ab and the quoted c d. The
            // loop takes at least one character, because the branches above have dealt with
            // blanks, quotes and a leading #; the outer loop therefore moves on.
            while (i < row.size() && row[i] != ' ' && row[i] != '\t' && row[i] != '\r' &&
                   row[i] != '"')
                w.text += row[i++];
            words.push_back(std::move(w));
        }
    }
    return true;
}

// Calls f with each row, without its newline, and the row's number counted from 1. Empty text
// still gives one empty row, and "a\n" gives two, "a" and "", which do no harm because rows
// without words are skipped. A carriage return before the newline stays in the row and is passed
// over as a blank by splitRow.
template <class F> void eachRow(std::string_view text, F&& f) {
    int number = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++number;
        f(text.substr(start, end - start), number);
        if (end == text.size()) break;
        start = end + 1;
    }
}

bool isName(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        // The cast is needed because isalnum is undefined for negative values, which the bytes of
        // UTF-8 text become where char is signed.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// A word handed to espeak-ng or sox: letters, digits and a few signs, never a path or an option.
bool isPlainArg(std::string_view s) {
    return !s.empty() && s.front() != '-' && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == ':' || c == '%' ||
               c == '+' || c == '-' || c == '_';
    });
}

// Allows one leading minus before a plain word: "-6" passes, "--6" fails because what is left
// still begins with a minus, and "-" fails because nothing is left.
bool isSignedArg(std::string_view s) { // sox takes negative gains ("gain -6")
    return !s.empty() && (isPlainArg(s) || (s.front() == '-' && isPlainArg(s.substr(1))));
}

// The whole word must be the number. from_chars stops at the first character that does not fit, so
// "80x" and "1.5" are caught by comparing the end pointer, while an empty word, a leading + or a
// value too big for int comes back as an error. Both bounds are included.
std::optional<int> number(std::string_view s, int lo, int hi) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return std::nullopt;
    return v;
}

// The length decides where the octave digit stands: at index 1 in C4, at index 2 in Bb2, whose
// middle character must then be # or b. So C10 is refused, because 1 is neither.
bool isNote(std::string_view n) { // C4, F#3, Bb2
    if (n.size() < 2 || n.size() > 3 || n.front() < 'A' || n.front() > 'G') return false;
    std::size_t i = 1;
    if (n.size() == 3) {
        if (n[1] != '#' && n[1] != 'b') return false;
        i = 2;
    }
    return n[i] >= '0' && n[i] <= '8';
}

// Cuts the word at each + and checks the pieces as notes: C3+E4+G4 gives three. For the last piece
// plus is npos, and substr cuts the huge count down to the end of the word. A trailing +, as in
// C3+, leaves an empty piece, which isNote refuses.
bool isChord(std::string_view c) {
    int notes = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t plus = c.find('+', start);
        if (!isNote(c.substr(start, plus - start))) return false;
        ++notes;
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    return notes <= 6;
}

// Looks only for bytes below 0x20, so the bytes of UTF-8 letters, all 0x80 or above, pass. Empty
// text passes as well, which is why the callers test for that themselves.
bool isPrintable(std::string_view s) {
    return std::none_of(s.begin(), s.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// VOICE WPM PITCH SHIFT, the voice of `lang` ("fa" or "az", optionally with a variant).
std::optional<SpeechVoice> voiceAt(const std::vector<Word>& w, std::size_t i, std::string_view lang,
                                   std::string_view set, std::string& error) {
    // Reads w[i] to w[i + 3] without a size check. The caller must have made sure of them: a
    // speaker row has exactly 13 words, so the sets at 5 to 8 and 9 to 12 are both there.
    if (w[i].quoted || !isPlainArg(w[i].text)) {
        error = "'" + w[i].text + "' is not an espeak-ng voice name (like fa+m3)";
        return std::nullopt;
    }
    const std::string& v = w[i].text;
    // The voice is the bare language or the language, a + and at least one more character. For fa
    // the longer form needs over 3 characters, so fa+m3 passes and fa+ does not; the test for +
    // refuses a name that merely begins with the same letters.
    if (v != lang &&
        !(v.starts_with(lang) && v.size() > lang.size() + 1 && v[lang.size()] == '+')) {
        error = "the " + std::string(set) + " set's voice is " + std::string(lang) + " or " +
                std::string(lang) + "+VARIANT, not '" + v + "'";
        return std::nullopt;
    }
    auto wpm = number(w[i + 1].text, 80, 450);
    if (!wpm) {
        error = "words a minute '" + w[i + 1].text + "' is not a whole number from 80 to 450";
        return std::nullopt;
    }
    auto pitch = number(w[i + 2].text, 0, 99);
    if (!pitch) {
        error = "pitch '" + w[i + 2].text + "' is not a whole number from 0 to 99";
        return std::nullopt;
    }
    auto shift = number(w[i + 3].text, -1200, 1200);
    if (!shift) {
        error = "shift '" + w[i + 3].text + "' is not a whole number of cents from -1200 to 1200";
        return std::nullopt;
    }
    return SpeechVoice{v, *wpm, *pitch, *shift};
}

// Covers the Arabic block, its supplement and the two blocks of presentation forms; Persian
// letters are encoded among these. The ranges also hold punctuation such as the Arabic comma
// (0x60c), so that mark in a Turki text is reported just as a letter would be.
bool isArabicScript(char32_t c) {
    return (c >= 0x600 && c <= 0x6ff) || (c >= 0x750 && c <= 0x77f) ||
           (c >= 0xfb50 && c <= 0xfdff) || (c >= 0xfe70 && c <= 0xfeff);
}

// 0xd7 and 0xf7 are the multiplication and division signs, which sit among the accented letters
// without being letters. 0x259 is the Azerbaijani schwa, needed on its own because it lies beyond
// 0x24f.
bool isLatinLetter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xc0 && c <= 0x24f && c != 0xd7 && c != 0xf7) || c == 0x259 || c == 0x18f;
}

std::string quoted(char32_t c) {
    std::string s = "'";
    appendUtf8(s, c);
    return s + "'";
}

// Empty when the words are in the script their language's espeak-ng voice reads.
std::string scriptProblem(const std::string& text, Tongue t) {
    if (!isValidUtf8(text)) return "not valid UTF-8";
    // Finding no letter of the wrong script is not enough: "123" has none, but gives the voice no
    // words in its language either. At least one character of the right script must turn up.
    // Characters in neither set, such as spaces and ASCII digits, are let through without
    // counting.
    bool letter = false;
    for (const char32_t c : decodeUtf8(text)) {
        if (t == Tongue::farsi && isLatinLetter(c))
            return "not all in Persian script: the Latin letter " + quoted(c) + " is there";
        if (t == Tongue::turki && isArabicScript(c))
            return "not in Latin script, which espeak-ng's az voice reads: " + quoted(c) +
                   " is there";
        letter = letter || (t == Tongue::farsi ? isArabicScript(c) : isLatinLetter(c));
    }
    if (!letter) return t == Tongue::farsi ? "without a Persian letter" : "without a Latin letter";
    return "";
}

// Indexed by the value of Tongue, so the order must follow that enum.
constexpr const char* kTongueName[] = {"English", "Farsi", "Turki"};

} // namespace

bool isVoiceClipName(std::string_view c) {
    auto digits = [](std::string_view s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char d) {
            return std::isdigit(static_cast<unsigned char>(d));
        });
    };
    if (c.starts_with("alk")) return digits(c.substr(3));
    if (c.starts_with("lk")) return digits(c.substr(2));
    if (!c.starts_with("au")) return false;
    // "aua" also begins with "au", so the longer prefix has to be tried first: auaHL1 loses three
    // characters and leaves HL1. In the loop below, H fits too but leaves L1, which is not a
    // number, so only HL with the digit 1 accepts it.
    c.remove_prefix(c.starts_with("aua") ? 3 : 2);
    for (std::string_view who : {"HL", "T", "P", "B", "F", "H", "L", "S"})
        if (c.starts_with(who) && digits(c.substr(who.size()))) return true;
    return false;
}

SoundBook SoundBook::read(const std::filesystem::path& assets, std::vector<std::string>& problems) {
    const auto voices = assets / "voices.txt";
    const auto sounds = assets / "sounds.txt";
    auto v = readWholeFile(voices);
    auto s = readWholeFile(sounds);
    if (!v) problems.push_back(voices.string() + ": cannot be read");
    if (!s) problems.push_back(sounds.string() + ": cannot be read");
    // A file that could not be read is parsed as empty text, so the data of the other one is still
    // loaded. The caller gets a book in either case and learns of the failure only from problems.
    return parse(v.value_or(""), voices.string(), s.value_or(""), sounds.string(), problems);
}

SoundBook SoundBook::parse(std::string_view voices, const std::string& voicesPath,
                           std::string_view sounds, const std::string& soundsPath,
                           std::vector<std::string>& problems) {
    SoundBook book;
    book.voicesPath_ = voicesPath;
    book.soundsPath_ = soundsPath;
    std::vector<Word> w;
    std::string error;

    // The line the rows of its Farsi and Turki words belong to; -1 before any, -2 after a
    // line row that was left out (its words are left out with it).
    int current = -1;
    eachRow(voices, [&](std::string_view row, int n) {
        const std::string where = at(voicesPath, n);
        if (!splitRow(row, w, error)) {
            problems.push_back(where + error);
            return;
        }
        if (w.empty()) return;
        if (!w[0].quoted && w[0].text == "speaker") {
            // Set before the row is checked, so even a refused speaker row ends the line above it;
            // words rows that follow are then reported as having no line.
            current = -1;
            // speaker ID "En" "Fa" "Tr" VOICE WPM PITCH SHIFT VOICE WPM PITCH SHIFT
            if (w.size() != 13 || !w[2].quoted || !w[3].quoted || !w[4].quoted) {
                problems.push_back(where +
                                   "a speaker row is: speaker ID \"name\" \"Farsi name\" "
                                   "\"Turki name\" then voice, words a minute, pitch and shift "
                                   "for each voice set");
                return;
            }
            if (w[1].quoted || !isName(w[1].text)) {
                problems.push_back(where + "'" + w[1].text + "' is not a speaker id");
                return;
            }
            Speaker s{w[1].text, {w[2].text, w[3].text, w[4].text}, {}, {}, n};
            // The English name is taken as written. The other two must be in their script, which
            // also refuses an empty name, since it holds no letter.
            for (const Tongue t : {Tongue::farsi, Tongue::turki})
                if (std::string p = scriptProblem(s.shown[static_cast<std::size_t>(t)], t);
                    !p.empty()) {
                    problems.push_back(where + "the " + kTongueName[static_cast<int>(t)] +
                                       " name of " + s.id + " is " + p);
                    return;
                }
            auto first = voiceAt(w, 5, "fa", "first", error);
            // Both calls write to the same error string, so the second set is tried only when the
            // first is good. The row then gives one message, about its first fault.
            auto second = first ? voiceAt(w, 9, "az", "second", error) : std::nullopt;
            if (!first || !second) {
                problems.push_back(where + error);
                return;
            }
            s.first = *first;
            s.second = *second;
            // The first row with an id wins. This lookup works while parsing because speaker()
            // walks the vector and does not need the clip index.
            if (book.speaker(s.id)) {
                problems.push_back(where + "speaker '" + s.id + "' is given twice");
                return;
            }
            book.speakers_.push_back(std::move(s));
            return;
        }
        if (!w[0].quoted && (w[0].text == "fa" || w[0].text == "tr")) {
            // fa "Farsi words" / tr "Turki words", under their line
            const Tongue t = w[0].text == "fa" ? Tongue::farsi : Tongue::turki;
            const auto k = static_cast<std::size_t>(t);
            // The line row above was left out and has been reported already, so its words are
            // dropped without a second message.
            if (current == -2) return;
            if (w.size() != 2 || !w[1].quoted) {
                problems.push_back(where + "a words row is: " + w[0].text + " \"words\"");
                return;
            }
            if (current < 0) {
                problems.push_back(where + "the " + kTongueName[k] +
                                   " words come under the row of their line (CLIP SPEAKER "
                                   "\"English line\")");
                return;
            }
            // The line is kept between rows as an index because push_back may move the vector's
            // elements. The reference is good within this call, which adds no line.
            SpokenLine& line = book.lines_[static_cast<std::size_t>(current)];
            // Nonzero means a row for this language has been seen, whether accepted (its number)
            // or refused (its number negated), so a second one is reported in both cases. abs
            // gives back the row number for the message.
            if (line.textLine[k] != 0) {
                problems.push_back(where + line.clip + " has its " + kTongueName[k] +
                                   " words already (line " +
                                   std::to_string(std::abs(line.textLine[k])) + ")");
                return;
            }
            if (t == Tongue::turki && line.secondClip.empty()) {
                problems.push_back(where + line.clip +
                                   " has one voice set, spoken in Farsi: it takes no Turki words");
                return;
            }
            // Emptiness is tested first, or an empty text would be described as lacking a letter.
            // Each phrase completes the sentence "the words of CLIP are ...".
            const std::string p = w[1].text.empty()         ? "empty"
                                  : !isPrintable(w[1].text) ? "broken by a tab or control character"
                                                            : scriptProblem(w[1].text, t);
            if (!p.empty()) {
                problems.push_back(where + "the " + kTongueName[k] + " words of " + line.clip +
                                   " are " + p);
                line.textLine[k] = -n; // said once: not missing as well
                return;
            }
            line.text[k] = w[1].text;
            line.textLine[k] = n;
            return;
        }
        // CLIP[/SECOND-CLIP] SPEAKER "English line"
        current = -2;
        // Any row that is not a speaker or words row is taken for a line row. current is already
        // -2 here and changes only once the line is stored, so each early return below makes the
        // words rows that follow be skipped.
        if (w.size() != 3 || w[0].quoted || w[1].quoted || !w[2].quoted) {
            problems.push_back(where + "a line row is: CLIP[/SECOND-CLIP] SPEAKER \"English line\","
                                       " then its rows fa \"...\" and tr \"...\"");
            return;
        }
        SpokenLine line;
        const std::string& clips = w[0].text;
        const std::size_t slash = clips.find('/');
        line.clip = clips.substr(0, slash);
        if (slash != std::string::npos) line.secondClip = clips.substr(slash + 1);
        // Without a slash the whole word is the clip. With one, the second name must be valid too,
        // and testing the slash instead of the name catches "a/", whose second name is empty. In
        // "a/b/c" the second name is "b/c", which isName refuses.
        if (!isName(line.clip) || (slash != std::string::npos && !isName(line.secondClip))) {
            problems.push_back(where + "'" + clips + "' is not a clip name or a pair CLIP/CLIP");
            return;
        }
        // Not looked up yet: index() does that once all rows are read, so a speaker row may come
        // after the lines that name it.
        line.speaker = w[1].text;
        line.text[0] = w[2].text;
        line.textLine[0] = n;
        line.line = n;
        if (line.text[0].empty() || !isPrintable(line.text[0]) || !isValidUtf8(line.text[0])) {
            problems.push_back(where + "the line of " + line.clip +
                               " is empty, not UTF-8, or holds a tab or control character");
            return;
        }
        book.lines_.push_back(std::move(line));
        current = static_cast<int>(book.lines_.size()) - 1;
    });
    // Every line is said in Farsi, and in Turki too when it has a second-set clip.
    for (const SpokenLine& l : book.lines_) {
        // Exactly 0 means that no row came; a negative number stands for a refused row, which has
        // had its message. The line stays in the book in both cases.
        if (l.textLine[1] == 0)
            problems.push_back(at(voicesPath, l.line) + "the line of " + l.clip +
                               " has no Farsi words (a row fa \"...\" under it)");
        if (!l.secondClip.empty() && l.textLine[2] == 0)
            problems.push_back(at(voicesPath, l.line) + "the line of " + l.clip + "/" +
                               l.secondClip + " has no Turki words (a row tr \"...\" under it)");
    }

    eachRow(sounds, [&](std::string_view row, int n) {
        const std::string where = at(soundsPath, n);
        if (!splitRow(row, w, error)) {
            problems.push_back(where + error);
            return;
        }
        if (w.empty()) return;
        // Refusing quotes for the whole row here lets the checks below compare the text alone.
        for (const Word& x : w) {
            if (x.quoted) {
                problems.push_back(where + "a sound row takes no quoted text");
                return;
            }
        }
        const std::string& kind = w[0].text;
        // The minimum of three words makes w[2] exist for both kinds, which read it next.
        if ((kind != "effect" && kind != "music") || w.size() < 3 || !isName(w[1].text)) {
            problems.push_back(where + "a sound row is: effect CLIP synth ... or music CLIP WAVE "
                                       "BPM BEATS CHORD ...");
            return;
        }
        SoundRecipe r;
        r.clip = w[1].text;
        r.line = n;
        if (kind == "effect") {
            r.kind = SoundKind::effect;
            if (w[2].text != "synth") {
                problems.push_back(where + "an effect is made by sox's synth: its words begin "
                                           "with synth");
                return;
            }
            // Starts at 2 so that synth itself is kept as the first argument. A bad word returns
            // before the recipe is stored, so the effect is left out whole and not with a
            // shortened chain.
            for (std::size_t i = 2; i < w.size(); ++i) {
                if (!isSignedArg(w[i].text)) {
                    problems.push_back(where + "'" + w[i].text +
                                       "' is not a plain sox word (letters, digits, . : % + -)");
                    return;
                }
                r.args.push_back(w[i].text);
            }
        } else {
            r.kind = SoundKind::music;
            static constexpr std::string_view waves[] = {"sine", "square", "triangle", "sawtooth",
                                                         "pluck"};
            // Six words are the kind, the clip, the wave, BPM, BEATS and one chord, so a stored
            // music recipe has at least one chord in args. The size is tested before the words at
            // 3 and 4 are read.
            if (w.size() < 6 ||
                std::find(std::begin(waves), std::end(waves), w[2].text) == std::end(waves)) {
                problems.push_back(where + "a music row is: music CLIP WAVE BPM BEATS CHORD ..., "
                                           "WAVE one of sine, square, triangle, sawtooth, pluck");
                return;
            }
            r.wave = w[2].text;
            auto bpm = number(w[3].text, 40, 240);
            auto beats = number(w[4].text, 1, 16);
            if (!bpm || !beats) {
                problems.push_back(where + "BPM is a whole number from 40 to 240 and BEATS one "
                                           "from 1 to 16");
                return;
            }
            r.bpm = *bpm;
            r.beats = *beats;
            for (std::size_t i = 5; i < w.size(); ++i) {
                if (!isChord(w[i].text)) {
                    problems.push_back(where + "'" + w[i].text +
                                       "' is not a chord of up to six notes (C3+E4+G4)");
                    return;
                }
                r.args.push_back(w[i].text);
            }
        }
        book.recipes_.push_back(std::move(r));
    });

    // Must come after both texts: a clip named in the voices and again in the sounds shows up only
    // when all of them are gathered in one map.
    book.index(problems);
    return book;
}

// Maps clip names to positions in lines_ and recipes_, not to pointers, so the entries stay right
// when the book is moved or copied. Adding, removing or reordering elements afterwards would make
// them wrong.
void SoundBook::index(std::vector<std::string>& problems) {
    auto add = [&](const std::string& clip, Entry e, const std::string& where) {
        // emplace keeps the entry that is there, so the first use of a name wins. Lines go in
        // before recipes, so a clip in both counts as a voice. The later one is reported but stays
        // in its vector, where lines() or recipes() still shows it.
        if (!byClip_.emplace(clip, e).second)
            problems.push_back(where + "clip " + clip + " already has its words or its sound");
    };
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const SpokenLine& l = lines_[i];
        const std::string where = at(voicesPath_, l.line);
        if (!speaker(l.speaker)) problems.push_back(where + "no speaker '" + l.speaker + "'");
        // Both clips of a pair lead to the same line; the last field marks the one that speaks
        // Turki. A line whose speaker is unknown is indexed all the same.
        add(l.clip, {static_cast<int>(i), -1, false}, where);
        if (!l.secondClip.empty()) add(l.secondClip, {static_cast<int>(i), -1, true}, where);
    }
    for (std::size_t i = 0; i < recipes_.size(); ++i)
        add(recipes_[i].clip, {-1, static_cast<int>(i), false}, at(soundsPath_, recipes_[i].line));
}

SoundKind SoundBook::kindOf(std::string_view clip) const {
    auto it = byClip_.find(clip);
    if (it == byClip_.end()) return SoundKind::effect;
    // An entry has either a line or a recipe, the other being -1, so past this test the recipe
    // index can be used unchecked.
    if (it->second.line >= 0) return SoundKind::voice;
    return recipes_[static_cast<std::size_t>(it->second.recipe)].kind;
}

std::optional<Subtitle> SoundBook::subtitleOf(std::string_view clip, bool spoken) const {
    auto it = byClip_.find(clip);
    if (it == byClip_.end() || it->second.line < 0) return std::nullopt;
    const SpokenLine& l = lines_[static_cast<std::size_t>(it->second.line)];
    const Speaker* s = speaker(l.speaker);
    // Picks the column of words: English unless spoken is set, then the language of the clip's own
    // set. When those words are missing, k falls back to 0 before the name is chosen, so name and
    // text are both English and do not mix languages.
    auto k = static_cast<std::size_t>(spoken ? (it->second.second ? Tongue::turki : Tongue::farsi)
                                             : Tongue::english);
    if (l.text[k].empty()) k = 0; // words missing from the data: the English line
    // A line with an unknown speaker shows the id written in its row. The result holds views into
    // the book's strings, not copies.
    const std::string_view name = !s                    ? std::string_view(l.speaker)
                                  : s->shown[k].empty() ? std::string_view(s->shown[0])
                                                        : std::string_view(s->shown[k]);
    return Subtitle{name, l.text[k]};
}

Tongue SoundBook::tongueOf(std::string_view clip) const {
    auto it = byClip_.find(clip);
    // Only a line's second clip gives Turki. Effects, music and unknown names come out as Farsi
    // too, so the answer means something only for a clip that lineOf finds.
    return it != byClip_.end() && it->second.second ? Tongue::turki : Tongue::farsi;
}

const SpokenLine* SoundBook::lineOf(std::string_view clip) const {
    auto it = byClip_.find(clip);
    // An effect or music clip is in the index but has line -1, so it gives null just like an
    // unknown name; recipeOf mirrors this for voice clips.
    if (it == byClip_.end() || it->second.line < 0) return nullptr;
    return &lines_[static_cast<std::size_t>(it->second.line)];
}

const SoundRecipe* SoundBook::recipeOf(std::string_view clip) const {
    auto it = byClip_.find(clip);
    if (it == byClip_.end() || it->second.recipe < 0) return nullptr;
    return &recipes_[static_cast<std::size_t>(it->second.recipe)];
}

// A plain walk in file order, usable before index() has run. The pointer leads into speakers_ and
// would not survive a speaker being added.
const Speaker* SoundBook::speaker(std::string_view id) const {
    for (const Speaker& s : speakers_)
        if (s.id == id) return &s;
    return nullptr;
}

} // namespace village
