/*
 * Runs the prefs command in-process through runPrefsCommand and checks the three things a user
 * meets: the exit status, the text on out and the text on err. The commands of one test work on
 * the same store in its temporary folder, so each run sees what the earlier ones wrote there.
 * Status 0 means done, 2 means wrong words or a key that is not there, and 1 means the store could
 * not be written. Some tests also open the store with openStore, to prove that the game would read
 * what the command left.
 */
#include "app/prefs_command.h"
#include "engine/store/sqlite_store.h"
#include "tests/store/store_fixture.h"

#include <gmock/gmock.h>

#include <sstream>

namespace village {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

class PrefsCommandTest : public test::TempDirTest {
protected:
    // Runs `village prefs --store <temp> WORDS...`.
    Outcome run(std::vector<std::string> words) {
        // The option goes in front so that the words under test stay last. An empty list then
        // still lacks a command, and {"list", "--store"} still ends in an option without its PATH.
        words.insert(words.begin(), {"--store", storePath().string()});
        std::ostringstream out, err;
        int status = runPrefsCommand(words, out, err);
        return {status, out.str(), err.str()};
    }
};

TEST_F(PrefsCommandTest, SetGetListDeleteClear) {
    EXPECT_EQ(run({"set", "IntPir", "1"}).status, 0);
    EXPECT_EQ(run({"set", "--string", "SVname", "Ali"}).status, 0);
    EXPECT_EQ(run({"set", "-s", "Digits", "12"}).status, 0);
    // This is the lowest 32-bit integer. Its leading minus must be read as part of a number, not
    // as an option, even without "--" before it.
    EXPECT_EQ(run({"set", "Neg", "-2147483648"}).status, 0);
    // The value holds quotes, a backslash and a newline. The listing must escape all three, or
    // this entry would spread over two lines.
    EXPECT_EQ(run({"set", "Quote", "-s", "say \"hi\"\\\n"}).status, 0);
    // After "--" a word that starts with a dash is a plain word, which is the way to name a key
    // such as -dash.
    EXPECT_EQ(run({"set", "--", "-dash", "5"}).status, 0);
    EXPECT_EQ(run({"set", "with space", "3"}).status, 0);

    Outcome list = run({"list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_THAT(list.err, IsEmpty());
    // Entries are sorted by the bare key, not by the text shown: "with space" comes last because
    // of its w, although its printed form begins with a quote, which sorts before the dash.
    EXPECT_EQ(list.out, "-dash int 5\n"
                        "Digits string \"12\"\n"
                        "IntPir int 1\n"
                        "Neg int -2147483648\n"
                        "Quote string \"say \\\"hi\\\"\\\\\\n\"\n"
                        "SVname string \"Ali\"\n"
                        "\"with space\" int 3\n");

    Outcome get = run({"get", "Digits"});
    EXPECT_EQ(get.status, 0);
    // The quotes tell the string "12" from the integer 12, which would print bare.
    EXPECT_EQ(get.out, "\"12\"\n");
    EXPECT_EQ(run({"get", "IntPir"}).out, "1\n");

    EXPECT_EQ(run({"delete", "IntPir"}).status, 0);
    EXPECT_EQ(run({"get", "IntPir"}).status, 2);

    // What the command wrote is committed: the game sees it on its next start.
    {
        // The inner block ends the game's hold on the store before clear runs on it.
        OpenResult r = openStore(storePath());
        EXPECT_EQ(r.store->getString("SVname"), "Ali");
        EXPECT_FALSE(r.store->has("IntPir"));
    }
    EXPECT_EQ(run({"clear", "--yes"}).status, 0);
    EXPECT_EQ(run({"list"}).out, "");
}

struct ErrorCase {
    std::vector<std::string> words;
    const char* message; // part of the one line on err
};

// Kept is set to 7 first and listed at the end, so a refused set that still wrote something would
// show. The integer cases step just outside the 32-bit range: 2147483647 is the highest value, so
// 2147483648 is refused. In the cut-short text, a and b fill offsets 0 and 1, so the bad sequence
// is reported at offset 2, where it starts.
TEST_F(PrefsCommandTest, ErrorsSayWhatIsWrongAndChangeNothing) {
    ASSERT_EQ(run({"set", "Kept", "7"}).status, 0);
    const ErrorCase cases[] = {
        {{}, "missing command: list, get, set, delete or clear"},
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        {{"list", "--verbose"}, "unknown option --verbose"},
        {{"get"}, "KEY is required"},
        {{"get", "Nope"}, "no key \"Nope\""},
        {{"delete", "Nope"}, "no key \"Nope\""},
        {{"set", "Kept"}, "VALUE is required"},
        {{"set", "Kept", "abc"}, "\"abc\" is not an integer"},
        {{"set", "Kept", "12abc"}, "\"12abc\" is not an integer"},
        {{"set", "Kept", ""}, "not an integer"},
        {{"set", "Kept", "2147483648"}, "out of range"},
        {{"set", "Kept", "-2147483649"}, "out of range"},
        {{"set", "Kept", "99999999999999999999"}, "out of range"},
        {{"set", "Kept", "1", "2"}, "one argument too many: \"2\""},
        {{"clear"}, "add --yes"},
        {{"list", "--yes"}, "unknown option --yes"},
        {{"get", "-s", "Kept"}, "unknown option -s"},
        {{"list", "--store"}, "--store: 1 required PATH missing"},
        {{"set", "-s", "Kept", "\xff"}, "not UTF-8 text (bad byte at offset 0)"},
        {{"set", "-s", "Kept", "ab\xe2\x82"}, "offset 2"},         // cut short
        {{"set", "-s", "Kept", "\xc0\xaf"}, "not UTF-8 text"},     // overlong '/'
        {{"set", "-s", "Kept", "\xed\xa0\x80"}, "not UTF-8 text"}, // a surrogate
        {{"set", "-s", "Kept", "\xf4\x90\x80\x80"}, "not UTF-8"},  // past U+10FFFF
    };
    for (const ErrorCase& c : cases) {
        std::string shown;
        for (const std::string& w : c.words) shown += w + " ";
        SCOPED_TRACE(shown);
        Outcome r = run(c.words);
        EXPECT_EQ(r.status, 2);
        EXPECT_THAT(r.out, IsEmpty());
        EXPECT_THAT(r.err, HasSubstr(c.message));
        // Exactly one newline means one line of message, with no usage text after it.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(run({"list"}).out, "Kept int 7\n");
}

// A profile name of any script and length is kept byte for byte.
TEST_F(PrefsCommandTest, AnyUtf8TextIsKeptAsItIs) {
    // The empty name is a real value too: it must read back as an empty string.
    const std::string names[] = {"\xd8\xb3\xd8\xa7\xd8\xb1\xd8\xa7", // Persian
                                 "\xf0\x9f\x8c\xb3 Ali",             // outside the BMP
                                 std::string(5000, 'x'), ""};
    for (const std::string& name : names) {
        ASSERT_EQ(run({"set", "-s", "SvYourName", name}).status, 0);
        OpenResult r = openStore(storePath());
        EXPECT_EQ(r.store->getString("SvYourName"), name);
    }
}

// Clearing a store that does not exist succeeds, since there is nothing to remove, and it must not
// create the file on the way.
TEST_F(PrefsCommandTest, ReadingAMissingStoreCreatesNothing) {
    EXPECT_EQ(run({"list"}).status, 0);
    EXPECT_EQ(run({"get", "a"}).status, 2);
    EXPECT_EQ(run({"clear", "--yes"}).status, 0);
    EXPECT_FALSE(std::filesystem::exists(storePath()));
}

TEST_F(PrefsCommandTest, HelpGoesToOut) {
    std::ostringstream out, err;
    EXPECT_EQ(runPrefsCommand({"--help"}, out, err), 0);
    EXPECT_THAT(out.str(), HasSubstr("usage: village prefs"));
    EXPECT_THAT(err.str(), IsEmpty());
}

TEST_F(PrefsCommandTest, AStoreThatCannotBeWrittenIsAFailure) {
    // A regular file stands where the store's parent folder should be, so the path can be neither
    // opened nor created.
    test::writeFile(dir_ / "file", "");
    std::ostringstream out, err;
    int status = runPrefsCommand(
        {"--store", (dir_ / "file" / "prefs.sqlite3").string(), "set", "a", "1"}, out, err);
    EXPECT_EQ(status, 1);
    EXPECT_THAT(err.str(), HasSubstr("will not be kept"));
    EXPECT_THAT(err.str(), HasSubstr("nothing was saved"));
}

TEST_F(PrefsCommandTest, UnreadableValueCanBeDeleted) {
    ASSERT_EQ(run({"set", "a", "1"}).status, 0);
    // 2.5 is stored as a real, neither an integer nor text. Listing must still print the good
    // entries and name the bad one on err, and delete must work by key without reading the value.
    test::rawExecSealed(storePath(), "INSERT INTO prefs(key, value) VALUES ('Bad', 2.5)");
    Outcome list = run({"list"});
    EXPECT_EQ(list.out, "a int 1\n");
    EXPECT_THAT(list.err, HasSubstr("\"Bad\""));
    EXPECT_EQ(run({"delete", "Bad"}).status, 0);
    EXPECT_THAT(run({"list"}).err, IsEmpty());
}

} // namespace
} // namespace village
