// The trace: its line format, text quoting (the one quoting of every output), time rounding, and
// silence when off.

#include "engine/quote.h"
#include "engine/trace.h"

#include <gtest/gtest.h>

#include <sstream>

namespace village::test {
namespace {

TEST(TraceLine, TimeEffectAndArgumentsSeparatedBySpaces) {
    std::ostringstream out;
    Trace t;
    t.setSink(&out);
    t.setTime(12'340'000);
    t.line("anim", "door", std::string_view("isOpen"), true, -3, std::int64_t{1} << 40, 1.5, 2.0f,
           std::string("x"));
    t.line("commit");
    EXPECT_EQ(out.str(), "") << "lines wait for the end of the frame";
    t.flush();
    EXPECT_EQ(out.str(), "12.340 anim door isOpen true -3 1099511627776 1.500 2.000 x\n"
                         "12.340 commit\n");
    const std::string once = out.str();
    t.flush();
    EXPECT_EQ(out.str(), once) << "a second flush writes nothing again";
}

TEST(TraceLine, QuotedTextEscapesQuotesAndBackslashes) {
    std::ostringstream out;
    Trace t;
    t.setSink(&out);
    t.line("text", "title", Quoted{"say \"hi\" \\ bye"}, Quoted{""}, Quoted{"a b"});
    t.flush();
    EXPECT_EQ(out.str(), "0.000 text title \"say \\\"hi\\\" \\\\ bye\" \"\" \"a b\"\n");
}

// One quoting for every output: a value of any bytes fits on one line.
TEST(QuoteText, EscapesSoEveryValueFitsOnOneLine) {
    EXPECT_EQ(quoteText("Ali"), "\"Ali\"");
    EXPECT_EQ(quoteText("say \"hi\" \\o/"), R"("say \"hi\" \\o/")");
    EXPECT_EQ(quoteText(std::string("a\nb\tc\x01\x7f", 7)), R"("a\nb\tc\x01\x7f")");
    EXPECT_EQ(quoteText("köy"), "\"köy\""); // UTF-8 passes through

    // A label's text with a line end in it (a name put into the store by hand) is one trace line.
    std::ostringstream out;
    Trace t;
    t.setSink(&out);
    t.line("text", "txtYourName", Quoted{"Ali\nrm"});
    t.flush();
    EXPECT_EQ(out.str(), "0.000 text txtYourName \"Ali\\nrm\"\n");
}

TEST(TraceLine, NothingIsKeptWhileTheSinkIsOff) {
    std::ostringstream out;
    Trace t;
    EXPECT_FALSE(t.on());
    t.line("show", "panel");
    t.flush();
    t.setSink(&out);
    EXPECT_TRUE(t.on());
    t.flush();
    EXPECT_EQ(out.str(), "");
    t.line("hide", "panel");
    t.setSink(nullptr);
    t.line("show", "panel");
    t.setSink(&out);
    t.flush();
    EXPECT_EQ(out.str(), "0.000 hide panel\n");
}

struct TimeCase {
    Time micros;
    const char* text;
};

class TraceTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TraceTime, RoundsToTheNearestMillisecond) {
    EXPECT_EQ(Trace::formatTime(GetParam().micros), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Times, TraceTime,
    ::testing::Values(TimeCase{0, "0.000"}, TimeCase{499, "0.000"}, TimeCase{500, "0.001"},
                      TimeCase{20'000, "0.020"}, TimeCase{16'667, "0.017"},
                      TimeCase{12'339'499, "12.339"}, TimeCase{12'339'500, "12.340"},
                      TimeCase{59'999'999, "60.000"}, TimeCase{999'999'500, "1000.000"},
                      TimeCase{3'600'000'000, "3600.000"}));

} // namespace
} // namespace village::test
