/*
 * Maps each command name to the kinds of its arguments and to the function that carries it out.
 * resolveCommand picks the entry for a split line and checks the words, and only then may the
 * entry's run be called: the effects convert and dereference their words without testing them
 * again. Effects act on the game through ScenarioPlayer and end early through p.unusable, when a
 * command cannot be carried out, or p.fail, when a check does not hold. Both throw, so the code
 * after such a call relies on the condition having been met. The help text is built from the same
 * table, so a new entry shows up there by itself.
 */
#include "app/scenario_commands.h"

#include "app/scenario_player.h"
#include "engine/controller.h"
#include "engine/input.h"
#include "engine/object.h"
#include "engine/quote.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

namespace village {

namespace {

// ---- Words

// Beyond these a run would take hours of real time, or the clock would overflow.
constexpr double kMaxWaitSeconds = 100'000; // about 28 simulated hours
constexpr long long kMaxFrames = 5'000'000; // as many at 50 frames a second
// An axis is a stick's deflection or a look delta per frame; more would turn the view by
// amounts no float holds once multiplied by the look sensitivity.
constexpr double kMaxAxis = 1000;

// Only these six spellings get past the parser, so the checks below hand the operator's text on to
// compareByOp without looking at it again.
bool isOp(std::string_view w) {
    return w == "==" || w == "!=" || w == "<" || w == "<=" || w == ">" || w == ">=";
}

// The whole word must be used up: "1.5x" stops at the x and is refused, though out already holds
// 1.5 by then, so out counts only when the result is true. from_chars also reads "inf" and "nan",
// which the isfinite test turns away. A quoted "5" is a text and not a number.
bool number(const Word& w, double& out) {
    if (w.quoted || w.text.empty()) return false;
    auto [p, ec] = std::from_chars(w.text.data(), w.text.data() + w.text.size(), out);
    return ec == std::errc() && p == w.text.data() + w.text.size() && std::isfinite(out);
}

// "3.0" is refused because the integer parse stops at the dot, and a value too large for long long
// because from_chars reports it as out of range.
bool whole(const Word& w, long long& out) {
    if (w.quoted || w.text.empty()) return false;
    auto [p, ec] = std::from_chars(w.text.data(), w.text.data() + w.text.size(), out);
    return ec == std::errc() && p == w.text.data() + w.text.size();
}

// Exactly one dot with something on both sides: "Door.open" passes, while ".open", "Door." and
// "Door.open.x" do not. The code that later splits the word at its first dot relies on this.
bool isPath(const Word& w) {
    if (w.quoted) return false;
    const auto dot = w.text.find('.');
    return dot != std::string::npos && dot > 0 && dot + 1 < w.text.size() &&
           w.text.find('.', dot + 1) == std::string::npos;
}

// Dots are let through on purpose, since an object may also be given as SCRIPT.FIELD;
// ScenarioPlayer::object tells the two apart when the command runs.
bool isName(const Word& w) {
    return !w.quoted && !w.text.empty();
}

// "a key: T, B, ... or Escape", from the one table of the names.
template <class E> std::string oneOf(std::string_view what, std::string_view (*name)(E)) {
    std::string s(what);
    const std::size_t n = static_cast<std::size_t>(E::Count);
    // Needs enumerators that run from 0 without gaps up to Count. Three names a, b, c give "a key:
    // a, b or c"; the test for the first name comes before the test for the last, so a single name
    // gets the colon and not "or".
    for (std::size_t i = 0; i < n; ++i)
        (s += i == 0 ? ": " : i + 1 == n ? " or " : ", ") += name(static_cast<E>(i));
    return s;
}

// What the word must be, or "" when it is.
std::string mismatch(Arg a, const Word& w) {
    // Scratch results: here only the shape and range matter, and the effects convert the text
    // again with toNumber or toWhole.
    double d = 0;
    long long i = 0;
    switch (a) {
    case Arg::None:
        return "";
    case Arg::Seconds:
        // Both ends are allowed. The messages here and under Count and AxisValue spell their
        // limits out as text, so a changed constant needs its message changed too.
        return number(w, d) && d >= 0 && d <= kMaxWaitSeconds
                   ? ""
                   : "seconds, a number from 0 to 100000";
    case Arg::Count:
        return whole(w, i) && i >= 0 && i <= kMaxFrames ? "" : "a whole number from 0 to 5000000";
    case Arg::AxisValue:
        return number(w, d) && std::abs(d) <= kMaxAxis ? "" : "a number from -1000 to 1000";
    case Arg::Key:
        // Refusing unknown names here is what lets press, hold and release dereference keyByName
        // without a test; axisByName below stands in the same relation to the axis command.
        return !w.quoted && keyByName(w.text) ? "" : oneOf("a key", &keyName);
    case Arg::Axis:
        return !w.quoted && axisByName(w.text) ? "" : oneOf("an axis", &axisName);
    case Arg::Number:
        return number(w, d) ? "" : "a number";
    case Arg::Whole:
        return whole(w, i) ? "" : "a whole number";
    case Arg::Path:
        return isPath(w) ? "" : "SCRIPT.FIELD";
    case Arg::Operation:
        return isPath(w) ? "" : "SCRIPT.OPERATION";
    case Arg::Object:
        return isName(w) ? "" : "an object name";
    case Arg::Class:
        // A dot is refused because the whole word is looked up as a script's class, never split
        // into script and field.
        return isName(w) && w.text.find('.') == std::string::npos ? ""
                                                                  : "a trigger script's class name";
    case Arg::Name:
        return isName(w) ? "" : "a name";
    case Arg::Text:
        return w.quoted ? "" : "a text in double quotes";
    case Arg::Value:
        // Quotes decide the type: bare true is a flag, while "true" in quotes passes as a text.
        return w.quoted || number(w, d) || w.text == "true" || w.text == "false"
                   ? ""
                   : "a number, true, false or a \"text\"";
    case Arg::Stored:
        // The 32-bit limit is not applied here: 3000000000 passes as a whole number and is refused
        // by prefSet when the command runs.
        return w.quoted || whole(w, i) ? "" : "an integer or a \"text\"";
    case Arg::Op:
        return !w.quoted && isOp(w.text) ? "" : "one of == != < <= > >=";
    case Arg::Flag:
        return !w.quoted && (w.text == "true" || w.text == "false") ? "" : "true or false";
    case Arg::OnOff:
        return !w.quoted && (w.text == "on" || w.text == "off") ? "" : "on or off";
    case Arg::Absent:
        return !w.quoted && w.text == "absent" ? "" : "absent";
    }
    // Reached only by a value that is none of the enumerators, as each case above returns. A kind
    // added to Arg without a case would end here and accept any word.
    return "";
}

// No error is looked for because mismatch has already accepted the word; text that does not parse
// would come back as 0. The same goes for toWhole.
double toNumber(const std::string& s) {
    double d = 0;
    std::from_chars(s.data(), s.data() + s.size(), d);
    return d;
}

long long toWhole(const std::string& s) {
    long long v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// The right side is converted to the type of the left, so the left argument chooses how the two
// are compared. Callers cast counts to long long first, which keeps an expected -1 negative.
template <class A, class B> bool compare(std::string_view op, const A& a, const B& b) {
    return compareByOp<A>(op, a, static_cast<A>(b));
}

std::string state(bool on, const char* yes, const char* no) {
    return on ? yes : no;
}

// Puts the quotes back, so that a message tells the number 5 from the text "5".
std::string shown(const Word& w) {
    return w.quoted ? quoteText(w.text) : w.text;
}

// ---- Effects that take more than a line

void pressKey(ScenarioPlayer& p, const Command& c) {
    // Runs no frame itself: the player notes that one is owed, and releases the key after it.
    p.pressKey(*keyByName(c.text(0))); // held for the next frame
}

void callOperation(ScenarioPlayer& p, const Command& c) {
    const std::string& full = c.text(0);
    const auto dot = full.find('.');
    // An unknown script ends the command inside p.script, so s always refers to a script of the
    // current scene.
    Script& s = p.script(full.substr(0, dot));
    const std::string name = full.substr(dot + 1);
    const std::optional<OperationRef> op = findOperation(s, name);
    if (!op)
        p.unusable("unknown operation: script " + std::string(s.className()) +
                   " has no operation " + name);
    p.call(s, *op);
}

void click(ScenarioPlayer& p, const Command& c) {
    Object& o = p.object(c.text(0));
    // Null for an object that is no button. That is told apart from a refused click, which can
    // succeed later in the same scenario once the object is shown.
    Button* b = o.button();
    if (!b) p.unusable("object \"" + o.name() + "\" is not a button");
    if (!p.host().click(o))
        p.unusable("cannot click \"" + o.name() + "\": it or a parent is hidden");
}

void typeText(ScenarioPlayer& p, const Command& c) {
    // The input is tried before the label, so an object with both gets the text in its input.
    // expectText looks in the same order and so reads back what was typed here.
    Object& o = p.object(c.text(0));
    if (TextInput* in = o.input())
        in->setText(c.text(1));
    else if (Label* l = o.label())
        l->setText(c.text(1));
    else
        p.unusable("object \"" + o.name() + "\" has no text input or label");
}

void enterOrLeave(ScenarioPlayer& p, const Command& c, bool enter) {
    // The volume is the object that carries the named script. With one argument the player's body
    // is what enters or leaves; a second argument names another object to take its place.
    Object& volume = p.script(c.text(0)).gameObject();
    Object& body = c.args() > 1 ? p.object(c.text(1)) : p.player().body();
    p.contact(enter, volume, body);
}

void setPath(ScenarioPlayer& p, const Command& c) {
    const std::string& text = c.text(0);
    ScenarioPlayer::Path path = p.path(text);
    // SCRIPT.gameObject resolves to a path without a field. It names the object itself, so there
    // is nothing to assign to, and the dereference below would have no value to read.
    if (!path.field) p.unusable("cannot set " + text);
    // An empty result means the field was set; otherwise it is the reason, passed on as the
    // message. The quoted flag goes along so that 5 and "5" stay different values.
    if (std::string e = setField(*path.field, {c.arg(1).text, c.arg(1).quoted}, text); !e.empty())
        p.unusable(e);
}

void prefSet(ScenarioPlayer& p, const Command& c) {
    const std::string& key = c.text(0);
    // The quotes choose the stored type: "5" is kept as a string, bare 5 as a 32-bit integer, and
    // expectPref holds the two apart in the same way.
    if (c.arg(1).quoted) {
        p.rt().prefs().setString(key, c.text(1));
        return;
    }
    const long long v = toWhole(c.text(1));
    // Must come before the cast, which would otherwise change the value: 2147483647 is the largest
    // accepted, and 2147483648 stops the scenario.
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
        p.unusable("pref value " + c.text(1) + " is outside the 32-bit range");
    p.rt().prefs().setInt(key, static_cast<std::int32_t>(v));
}

// ---- Checks

void expectShownOrHidden(ScenarioPlayer& p, const Command& c, bool wantShown) {
    Object& o = p.object(c.text(0));
    // A gone object counts as hidden, so "expect hidden" holds for it too; use "expect gone" to
    // tell them apart. The flag read is activeSelf, not the activeInHierarchy that
    // ScenarioPlayer::contact asks for.
    const bool isShown = o.activeSelf() && !o.gone();
    if (isShown != wantShown)
        p.fail(std::string(wantShown ? "shown " : "hidden ") + c.text(0),
               o.gone() ? "gone" : state(isShown, "shown", "hidden"));
}

void expectPlaying(ScenarioPlayer& p, const Command& c, bool wantPlaying) {
    Clip& clip = p.clip(c.text(0));
    if (clip.isPlaying() != wantPlaying)
        p.fail(std::string(wantPlaying ? "playing " : "stopped ") + c.text(0),
               state(clip.isPlaying(), "playing", "stopped"));
}

void expectPlays(ScenarioPlayer& p, const Command& c) {
    Clip& clip = p.clip(c.text(0));
    // Compares the number of starts, not whether the clip is running now, so a clip that has
    // already ended can still be checked.
    if (!compare(c.text(1), static_cast<long long>(clip.starts()), toWhole(c.text(2))))
        p.fail("plays " + c.text(0) + " " + c.text(1) + " " + c.text(2),
               std::to_string(clip.starts()));
}

void expectAnim(ScenarioPlayer& p, const Command& c) {
    Animator& a = p.animator(c.text(0));
    const std::string& param = c.text(1);
    // Asked first so that a misspelt parameter is reported as an unusable command and not as a
    // check that failed; playAndTell returns 2 for the one and 1 for the other.
    if (!a.hasBool(param))
        p.unusable("animator of \"" + a.object().name() + "\" has no parameter \"" + param + "\"");
    // The parser lets all six operators through for Arg::Op, so "<" on a flag is only caught here,
    // when the command runs.
    if (c.text(2) != "==" && c.text(2) != "!=") p.unusable("a flag is compared with == or != only");
    const bool v = a.getBool(param);
    if (!compare(c.text(2), v, c.text(3) == "true"))
        p.fail("anim " + c.text(0) + " " + param + " " + c.text(2) + " " + c.text(3),
               state(v, "true", "false"));
}

void expectFires(ScenarioPlayer& p, const Command& c) {
    Animator& a = p.animator(c.text(0));
    const std::string& trigger = c.text(1);
    // As with the flags in expectAnim, a trigger the animator lacks makes the command unusable,
    // even where "== 0" would otherwise seem to hold.
    if (!a.hasTrigger(trigger))
        p.unusable("animator of \"" + a.object().name() + "\" has no trigger \"" + trigger + "\"");
    if (!compare(c.text(2), static_cast<long long>(a.fires(trigger)), toWhole(c.text(3))))
        p.fail("fires " + c.text(0) + " " + trigger + " " + c.text(2) + " " + c.text(3),
               std::to_string(a.fires(trigger)));
}

void expectText(ScenarioPlayer& p, const Command& c) {
    Object& o = p.object(c.text(0));
    // Points at the object's own text without copying it; null when there is neither an input nor
    // a label.
    const std::string* t = o.input()   ? &o.input()->text()
                           : o.label() ? &o.label()->text()
                                       : nullptr;
    if (!t) p.unusable("object \"" + o.name() + "\" has no text input or label");
    if (!compare(c.text(1), *t, c.text(2)))
        p.fail("text " + c.text(0) + " " + c.text(1) + " " + quoteText(c.text(2)), quoteText(*t));
}

// Integers come out bare and strings in quotes, so a message shows a mismatch of type as well as
// of value. The last line expects a string: any further type added to PrefValue would make
// std::get throw there.
std::string storedValue(const PrefValue* v) {
    if (!v) return "absent";
    if (auto* i = std::get_if<std::int32_t>(v)) return std::to_string(*i);
    return quoteText(std::get<std::string>(*v));
}

void expectPref(ScenarioPlayer& p, const Command& c) {
    const std::string& key = c.text(0);
    const PrefValue* v = p.rt().prefs().store().find(key);
    const std::string& op = c.text(1);
    const Word& want = c.arg(2);
    // Stays false when the key is absent or holds the other type, whatever the operator. So
    // "expect pref k != 5" fails if k is missing or holds the text "5"; absence has its own form,
    // "expect pref k absent".
    bool ok = false;
    if (want.quoted)
        ok = v && std::holds_alternative<std::string>(*v) &&
             compare(op, std::get<std::string>(*v), want.text);
    else
        ok = v && std::holds_alternative<std::int32_t>(*v) &&
             compare(op, static_cast<long long>(std::get<std::int32_t>(*v)), toWhole(want.text));
    if (!ok) p.fail("pref " + key + " " + op + " " + shown(want), storedValue(v));
}

void expectPrefAbsent(ScenarioPlayer& p, const Command& c) {
    const PrefValue* v = p.rt().prefs().store().find(c.text(0));
    if (v) p.fail("pref " + c.text(0) + " absent", storedValue(v));
}

void expectLock(ScenarioPlayer& p, bool wantLocked) {
    const bool locked = p.player().stopMove;
    if (locked != wantLocked)
        p.fail(wantLocked ? "locked" : "unlocked", state(locked, "locked", "unlocked"));
}

void expectAt(ScenarioPlayer& p, const Command& c) {
    Object& a = p.object(c.text(0));
    Object& b = p.object(c.text(1));
    const double d = distance(a.position(), b.position());
    // Written as a negated <= so that a NaN distance fails the check; d > 0.01 would let it pass.
    // A distance of exactly 0.01 still holds.
    if (!(d <= 0.01)) {
        std::ostringstream m;
        m << d;
        p.fail(c.text(0) + " at " + c.text(1), m.str() + " m away");
    }
}

void expectCamera(ScenarioPlayer& p, const Command& c) {
    Object& o = p.object(c.text(0));
    Object* on = p.rt().scene().screenCamera();
    // Compares identity, not names, so another object with the same name does not pass. With no
    // screen camera the pointer is null and the check fails.
    if (on != &o) p.fail("camera " + c.text(0), on ? "camera " + on->name() : "no camera");
}

void expectField(ScenarioPlayer& p, const Command& c) {
    const std::string& text = c.text(0);
    ScenarioPlayer::Path path = p.path(text);
    // The path is SCRIPT.gameObject, an object and no value; its state is checked by the commands
    // the message names.
    if (!path.field) p.unusable("compare " + text + " with shown, hidden or gone");
    // Two results come back: the returned string says why the comparison could not be made, and
    // holds says how it turned out. Only the second makes a failed check.
    bool holds = false;
    if (std::string e =
            compareField(*path.field, c.text(1), {c.arg(2).text, c.arg(2).quoted}, text, holds);
        !e.empty())
        p.unusable(e);
    if (!holds) p.fail(text + " " + c.text(1) + " " + shown(c.arg(2)), formatField(*path.field));
}

// ---- What the game asked of the engine's graphics and of the device

void expectQuality(ScenarioPlayer& p, const Command& c) {
    const int q = p.rt().qualityLevel();
    if (!compare(c.text(0), static_cast<long long>(q), toWhole(c.text(1))))
        p.fail("quality " + c.text(0) + " " + c.text(1), "quality " + std::to_string(q));
}

void expectProbes(ScenarioPlayer& p, const Command& c) {
    Object& o = p.object(c.text(0));
    if (!compare(c.text(1), static_cast<long long>(o.probes()), toWhole(c.text(2))))
        p.fail("probes " + c.text(0) + " " + c.text(1) + " " + c.text(2),
               std::to_string(o.probes()));
}

void expectSensitivity(ScenarioPlayer& p, const Command& c) {
    const FirstPersonController& fp = p.player();
    const double h = fp.xSensitivity(), v = fp.ySensitivity();
    // Each direction is compared with its own tolerance of 0.001, as values that have been through
    // floating-point steps seldom match a decimal text exactly.
    if (std::abs(h - toNumber(c.text(0))) <= 0.001 && std::abs(v - toNumber(c.text(1))) <= 0.001)
        return;
    std::ostringstream got;
    got << "sensitivity " << h << " " << v;
    p.fail("sensitivity " + c.text(0) + " " + c.text(1), got.str());
}

void expectOpened(ScenarioPlayer& p, const Command& c) {
    const std::string& last = p.rt().device().lastOpened();
    if (last != c.text(0))
        p.fail("opened " + quoteText(c.text(0)),
               last.empty() ? std::string("nothing opened") : "opened " + quoteText(last));
}

using P = ScenarioPlayer;
using C = Command;

// Every command of the language. Two-word names are families: the second word picks the entry.
// "expect PATH" is the check of a field, taken when the word after expect names no other check.
constexpr CommandEntry kCommands[] = {
    // Time
    {"wait",
     {Arg::Seconds},
     0,
     false,
     [](P& p, const C& c) { p.runUntil(p.rt().now() + fromSeconds(toNumber(c.text(0)))); }},
    {"frames", {Arg::Count}, 0, false, [](P& p, const C& c) { p.runFrames(toWhole(c.text(0))); }},
    // Input
    {"press", {Arg::Key}, 0, false, pressKey},
    {"hold",
     {Arg::Key},
     0,
     false,
     [](P& p, const C& c) { p.rt().input().setHeld(*keyByName(c.text(0)), true); }},
    {"release",
     {Arg::Key},
     0,
     false,
     [](P& p, const C& c) { p.rt().input().setHeld(*keyByName(c.text(0)), false); }},
    {"axis",
     {Arg::Axis, Arg::AxisValue},
     0,
     false,
     [](P& p, const C& c) {
         // The limit on AxisValue keeps the number well inside float's range, so the narrowing
         // costs only precision.
         p.rt().input().setAxis(*axisByName(c.text(0)), static_cast<float>(toNumber(c.text(1))));
     }},
    // Calls and widgets
    {"call", {Arg::Operation}, 0, false, callOperation},
    {"click", {Arg::Object}, 0, false, click},
    {"type", {Arg::Object, Arg::Text}, 0, false, typeText},
    // Triggers and the player
    {"touch",
     {Arg::Object},
     0,
     false,
     [](P& p, const C& c) { p.contact(true, p.frontVolume(), p.object(c.text(0))); }},
    {"untouch",
     {Arg::Object},
     0,
     false,
     [](P& p, const C& c) { p.contact(false, p.frontVolume(), p.object(c.text(0))); }},
    {"enter",
     {Arg::Class, Arg::Object},
     1,
     false,
     [](P& p, const C& c) { enterOrLeave(p, c, true); }},
    {"leave",
     {Arg::Class, Arg::Object},
     1,
     false,
     [](P& p, const C& c) { enterOrLeave(p, c, false); }},
    {"goto", {Arg::Object}, 0, false, [](P& p, const C& c) { p.goTo(p.object(c.text(0))); }},
    // State
    {"set", {Arg::Path, Arg::Value}, 0, false, setPath},
    {"pref set", {Arg::Name, Arg::Stored}, 0, false, prefSet},
    {"pref delete",
     {Arg::Name},
     0,
     false,
     [](P& p, const C& c) { p.rt().prefs().erase(c.text(0)); }},
    {"net",
     {Arg::OnOff},
     0,
     false,
     [](P& p, const C& c) { p.rt().device().setOnline(c.text(0) == "on"); }},
    {"draw",
     {Arg::Number},
     0,
     true,
     [](P& p, const C& c) {
         // Draws are forced in the order written: "draw 0.1 0.9" forces 0.1 first, then 0.9. Each
         // carries the place of this command in the scenario.
         for (std::size_t i = 0; i < c.args(); ++i)
             p.rt().random().force(toNumber(c.text(i)), p.where());
     }},
    {"restart", {}, 0, false, [](P& p, const C&) { p.restart(); }},
    // Checks
    {"expect shown",
     {Arg::Object},
     0,
     false,
     [](P& p, const C& c) { expectShownOrHidden(p, c, true); }},
    {"expect hidden",
     {Arg::Object},
     0,
     false,
     [](P& p, const C& c) { expectShownOrHidden(p, c, false); }},
    {"expect gone",
     {Arg::Object},
     0,
     false,
     [](P& p, const C& c) {
         // The object must still be found by its name or path: an unknown word makes the command
         // unusable and does not count as gone.
         Object& o = p.object(c.text(0));
         if (!o.gone()) p.fail("gone " + c.text(0), state(o.activeSelf(), "shown", "hidden"));
     }},
    {"expect playing",
     {Arg::Object},
     0,
     false,
     [](P& p, const C& c) { expectPlaying(p, c, true); }},
    {"expect stopped",
     {Arg::Object},
     0,
     false,
     [](P& p, const C& c) { expectPlaying(p, c, false); }},
    {"expect plays", {Arg::Object, Arg::Op, Arg::Whole}, 0, false, expectPlays},
    {"expect anim", {Arg::Object, Arg::Name, Arg::Op, Arg::Flag}, 0, false, expectAnim},
    {"expect fires", {Arg::Object, Arg::Name, Arg::Op, Arg::Whole}, 0, false, expectFires},
    {"expect text", {Arg::Object, Arg::Op, Arg::Text}, 0, false, expectText},
    {"expect pref", {Arg::Name, Arg::Absent}, 0, false, expectPrefAbsent},
    {"expect pref", {Arg::Name, Arg::Op, Arg::Stored}, 0, false, expectPref},
    {"expect scene",
     {Arg::Whole},
     0,
     false,
     [](P& p, const C& c) {
         if (p.rt().scene().index() != toWhole(c.text(0)))
             p.fail("scene " + c.text(0), "scene " + std::to_string(p.rt().scene().index()));
     }},
    {"expect locked", {}, 0, false, [](P& p, const C&) { expectLock(p, true); }},
    {"expect unlocked", {}, 0, false, [](P& p, const C&) { expectLock(p, false); }},
    {"expect at", {Arg::Object, Arg::Object}, 0, false, expectAt},
    {"expect camera", {Arg::Object}, 0, false, expectCamera},
    {"expect quality", {Arg::Op, Arg::Whole}, 0, false, expectQuality},
    {"expect probes", {Arg::Object, Arg::Op, Arg::Whole}, 0, false, expectProbes},
    {"expect sensitivity", {Arg::Number, Arg::Number}, 0, false, expectSensitivity},
    {"expect opened", {Arg::Text}, 0, false, expectOpened},
    {"expect quit",
     {},
     0,
     false,
     [](P& p, const C&) {
         if (!p.rt().device().quitRequested()) p.fail("quit", "the game still running");
     }},
    {"expect awake",
     {},
     0,
     false,
     [](P& p, const C&) {
         if (!p.rt().device().screenAwake()) p.fail("awake", "the screen allowed to sleep");
     }},
    {"expect PATH", {Arg::Path, Arg::Op, Arg::Value}, 0, false, expectField},
};

// The list ends at the first None or at the array's end. The size test is needed for "expect
// anim", which fills all four places and has no None.
std::size_t arity(const CommandEntry& s) {
    std::size_t n = 0;
    while (n < s.args.size() && s.args[n] != Arg::None) ++n;
    return n;
}

// For "enter", with two kinds and one optional, 1 or 2 arguments fit, as 1 + 1 >= 2. For "draw",
// which repeats, any count from 1 up does. Adding optional to given avoids an unsigned
// subtraction.
bool fits(const CommandEntry& s, std::size_t given) {
    const std::size_t n = arity(s);
    if (s.repeats) return given >= n;
    return given <= n && given + s.optional >= n;
}

// Over every entry of the name: "expect pref" takes 2 (KEY absent) or 3 (KEY OP VALUE).
std::string countProblem(const CommandEntry& s, std::size_t given) {
    // Starts from this entry's own range and widens it over the others of the same name. For
    // "expect pref" with one argument, lo becomes 2 and hi 3, giving "takes 2 or 3 arguments, not
    // 1".
    std::size_t hi = arity(s), lo = hi - s.optional;
    for (const CommandEntry& other : kCommands)
        if (other.name == s.name) {
            hi = std::max(hi, arity(other));
            lo = std::min(lo, arity(other) - other.optional);
        }
    std::ostringstream m;
    m << s.name << " takes ";
    if (s.repeats)
        m << hi << " or more";
    else if (lo == hi)
        m << lo;
    else
        m << lo << (hi == lo + 1 ? " or " : " to ") << hi;
    // Singular only for a fixed count of one: "wait takes 1 argument, not 2", but "draw takes 1 or
    // more arguments, not 0".
    m << (hi == 1 && lo == 1 && !s.repeats ? " argument" : " arguments") << ", not " << given;
    return m.str();
}

// How the help writes an argument.
std::string_view argWord(Arg a) {
    // Kinds may share a word, as Count and Whole both do with N; the exact limits appear only in
    // the text from mismatch.
    switch (a) {
    case Arg::None:
        return "";
    case Arg::Seconds:
        return "SECONDS";
    case Arg::Count:
        return "N";
    case Arg::Key:
        return "KEY";
    case Arg::Axis:
        return "AXIS";
    case Arg::AxisValue:
        return "VALUE";
    case Arg::Number:
        return "NUMBER";
    case Arg::Whole:
        return "N";
    case Arg::Path:
        return "SCRIPT.FIELD";
    case Arg::Operation:
        return "SCRIPT.OPERATION";
    case Arg::Object:
        return "OBJECT";
    case Arg::Class:
        return "SCRIPT";
    case Arg::Name:
        return "NAME";
    case Arg::Text:
        return "\"TEXT\"";
    case Arg::Value:
        return "VALUE";
    case Arg::Stored:
        return "VALUE";
    case Arg::Op:
        return "OP";
    case Arg::Flag:
        return "true|false";
    case Arg::OnOff:
        return "on|off";
    case Arg::Absent:
        return "absent";
    }
    return "";
}

} // namespace

// The table has static storage, so the span, and the entry pointers that resolveCommand puts into
// commands, stay valid for the whole run.
std::span<const CommandEntry> scenarioCommands() {
    return kCommands;
}

std::string scenarioCommandSummary() {
    std::vector<std::string> forms;
    for (const CommandEntry& e : kCommands) {
        // "expect PATH" is only the table's name for the field check; the reader sees "expect
        // SCRIPT.FIELD OP VALUE".
        std::string f(e.name == "expect PATH" ? "expect" : e.name);
        const std::size_t n = arity(e);
        for (std::size_t i = 0; i < n; ++i) {
            // True for the last e.optional places. "enter" has n = 2 and one optional, so i = 0 is
            // plain and i = 1 is bracketed: "enter SCRIPT [OBJECT]".
            const bool optional = i + e.optional >= n;
            f += optional ? " [" : " ";
            f += argWord(e.args[i]);
            if (optional) f += ']';
        }
        if (e.repeats) f += " ...";
        forms.push_back(std::move(f));
    }
    // Two to a line, in the table's order.
    std::string out;
    for (std::size_t i = 0; i < forms.size(); i += 2) {
        std::string line = "  " + forms[i];
        if (i + 1 < forms.size()) {
            // Starts the second form at offset 44, or two spaces after a first form too long for
            // that: a line of 14 characters is padded to 44, one of 50 to 52.
            line.resize(std::max<std::size_t>(line.size() + 2, 44), ' ');
            line += forms[i + 1];
        }
        out += line + '\n';
    }
    return out;
}

// Needs at least one word and a c.entry that is still null, as it is not cleared here and a null
// entry later means that no argument count fitted.
std::string resolveCommand(Command& c) {
    const auto& w = c.words;
    if (w[0].quoted) return "a command cannot be a quoted text";
    std::string name = w[0].text;
    c.firstArg = 1;
    const bool family = name == "pref" || name == "expect";
    if (family) {
        if (w.size() < 2 || w[1].quoted)
            return name == "pref" ? "pref takes set KEY VALUE or delete KEY"
                                  : "expect takes a check";
        name += " " + w[1].text;
        c.firstArg = 2;
    }
    // Remembers that the name exists even if the count does not fit, so that a wrong count is
    // reported as such and not as an unknown command. Entries sharing a name are told apart by
    // count alone.
    const CommandEntry* first = nullptr;
    for (const CommandEntry& s : kCommands)
        if (s.name == name) {
            if (!first) first = &s;
            if (fits(s, c.args())) {
                c.entry = &s;
                break;
            }
        }
    // Takes "expect Door.open == true", for which no entry is named "expect Door.open". Setting
    // firstArg back to 1 makes the path argument 0 again, so three arguments are counted. Named
    // checks were tried first and so take precedence.
    if (!first && name.starts_with("expect ") && isPath(w[1])) {
        name = "expect PATH";
        c.firstArg = 1;
        for (const CommandEntry& s : kCommands)
            if (s.name == name) first = &s;
        // Relies on the table holding an entry named "expect PATH"; without it first would still
        // be null here.
        if (fits(*first, c.args())) c.entry = first;
    }
    if (!first) {
        if (name.starts_with("pref ")) return "pref takes set KEY VALUE or delete KEY";
        if (name.starts_with("expect ")) return "unknown check \"" + w[1].text + "\"";
        return "unknown command \"" + name + "\"";
    }
    if (!c.entry) return countProblem(*first, c.args());
    for (std::size_t i = 0; i < c.args(); ++i) {
        // Arguments past the last declared kind are checked as that kind, which is how "draw 0.1
        // 0.5 0.9" has its three numbers tested. An entry without kinds accepts no arguments, so
        // the loop is not entered and arity - 1 cannot wrap around.
        const Arg a = c.entry->args[std::min(i, arity(*c.entry) - 1)];
        if (const std::string what = mismatch(a, c.arg(i)); !what.empty())
            return "bad value \"" + c.arg(i).text + "\" for " +
                   (name == "expect PATH" ? "expect" : name) + ": " + what;
    }
    return "";
}

} // namespace village
