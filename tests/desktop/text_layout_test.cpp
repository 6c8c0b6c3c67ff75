// Text as a reader of Persian expects it, checked on the glyphs the layout places (their
// indices in DejaVu Sans and their positions), not on pictures.

#include "desktop/text_layout.h"
#include "desktop/ui_view.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace village {
namespace {

constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kLatinOnly = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

class TextLayout : public ::testing::Test {
protected:
    TextLayout() {
        std::string error;
        face_ = TextFace::open(kSans, 18, error);
        if (!face_) ADD_FAILURE() << error;
    }
    // The glyphs of a one-line text, left to right on screen.
    std::vector<std::uint32_t> indices(const LaidOutText& t) const {
        std::vector<std::uint32_t> out;
        for (const PlacedGlyph& g : t.glyphs) out.push_back(g.index);
        return out;
    }
    std::vector<std::uint32_t> clusters(const LaidOutText& t) const {
        std::vector<std::uint32_t> out;
        for (const PlacedGlyph& g : t.glyphs) out.push_back(g.cluster);
        return out;
    }
    // The font's glyphs of Unicode's presentation forms (what joined letters look like), and
    // of the letters themselves, which are their forms standing alone.
    std::vector<std::uint32_t> forms(std::u32string_view cps) const {
        std::vector<std::uint32_t> out;
        for (const char32_t c : cps) out.push_back(face_->glyphOf(c));
        return out;
    }
    std::unique_ptr<TextFace> face_;
};

TEST_F(TextLayout, PersianLettersJoinAndReadFromTheRight) {
    ASSERT_TRUE(face_);
    struct Case {
        const char* text;
        std::u32string_view formsLeftToRight;
        std::vector<std::uint32_t> clustersLeftToRight; // code point indices
    };
    const Case cases[] = {
        // salām: seen initial, lam and alef as their ligature (final), meem alone.
        {"سلام", U"\u0645\uFEFC\uFEB3", {3, 1, 0}},
        // lā alone: one glyph for two letters.
        {"لا", U"\uFEFB", {0}},
        // mi-ravam with the zero-width non-joiner: yeh ends its word, reh stands alone (the
        // non-joiner draws nothing and goes with the letter after it).
        {"می\u200Cروم", U"\u0645\u0648\u0631\uFBFD\uFEE3", {5, 4, 2, 1, 0}},
        // without it, yeh joins on to reh.
        {"میروم", U"\u0645\u0648\uFEAE\uFBFF\uFEE3", {4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        const LaidOutText t = face_->layOut(c.text);
        ASSERT_EQ(t.lines.size(), 1u) << c.text;
        EXPECT_TRUE(t.lines[0].rightToLeft) << c.text;
        EXPECT_EQ(indices(t), forms(c.formsLeftToRight)) << c.text;
        EXPECT_EQ(clusters(t), c.clustersLeftToRight) << c.text;
        for (std::size_t i = 1; i < t.glyphs.size(); ++i)
            EXPECT_GE(t.glyphs[i].x, t.glyphs[i - 1].x) << c.text << ": glyphs go left to right";
    }
}

TEST_F(TextLayout, DigitsQuotesAndALatinNameKeepTheirOwnOrderInAPersianLine) {
    ASSERT_TRUE(face_);
    // «Ali» gave ۱۲۳ - the name and the number read left to right, the line from the right.
    const std::string text = "«Ali» ۱۲۳ داد";
    const LaidOutText t = face_->layOut(text);
    ASSERT_EQ(t.lines.size(), 1u);
    EXPECT_FALSE(t.lines[0].rightToLeft) << "a paragraph whose first strong letter is Latin";
    // "Ali said «Ali Reza» 123 times", the number where Persian puts it.
    const LaidOutText rtl = face_->layOut("علی ۱۲۳ بار گفت «Ali Reza»");
    ASSERT_EQ(rtl.lines.size(), 1u);
    EXPECT_TRUE(rtl.lines[0].rightToLeft);
    auto xOf = [&](std::uint32_t cluster) {
        for (const PlacedGlyph& g : rtl.glyphs)
            if (g.cluster == cluster) return g.x;
        ADD_FAILURE() << "no glyph for code point " << cluster;
        return -1;
    };
    // علی 0-2, ۱۲۳ 4-6, بار 8-10, گفت 12-14, « 16, Ali 17-19, Reza 21-24, » 25
    EXPECT_GT(xOf(0), xOf(4)) << "the first word at the right, then the number";
    EXPECT_LT(xOf(4), xOf(5)) << "۱۲۳ reads left to right";
    EXPECT_LT(xOf(5), xOf(6));
    EXPECT_GT(xOf(4), xOf(8)) << "the words after it further left";
    EXPECT_GT(xOf(8), xOf(12));
    EXPECT_GT(xOf(12), xOf(17)) << "and the name last, at the left";
    EXPECT_LT(xOf(17), xOf(18)) << "Ali reads left to right";
    EXPECT_LT(xOf(18), xOf(19));
    EXPECT_LT(xOf(19), xOf(21)) << "Ali before Reza";
    // The digits are the Persian ones, and the quotes face the way Persian print has them.
    for (char32_t d : {U'\u06F1', U'\u06F2', U'\u06F3'})
        EXPECT_NE(std::find(indices(rtl).begin(), indices(rtl).end(), face_->glyphOf(d)),
                  indices(rtl).end());
    const auto open = std::find_if(rtl.glyphs.begin(), rtl.glyphs.end(),
                                   [](const PlacedGlyph& g) { return g.cluster == 16; });
    const auto close = std::find_if(rtl.glyphs.begin(), rtl.glyphs.end(),
                                    [](const PlacedGlyph& g) { return g.cluster == 25; });
    ASSERT_NE(open, rtl.glyphs.end());
    ASSERT_NE(close, rtl.glyphs.end());
    EXPECT_GT(open->x, close->x) << "the opening quote before the name, on its right";
    EXPECT_EQ(open->index, face_->glyphOf(0xbb)) << "mirrored: it points at the name";
    EXPECT_EQ(close->index, face_->glyphOf(0xab));
}

TEST_F(TextLayout, LongLinesBreakBetweenWordsInReadingOrder) {
    ASSERT_TRUE(face_);
    const std::string text =
        "پیر: خوش آمدی، فرزندم. ده دیگر مثل قدیم نیست. برو پیش باباقلی؛ چیزی از تو پیش اوست.";
    const int wrap = 260;
    const LaidOutText t = face_->layOut(text, wrap);
    ASSERT_GE(t.lines.size(), 3u);
    std::uint32_t before = 0;
    for (const TextLine& l : t.lines) {
        EXPECT_TRUE(l.rightToLeft);
        EXPECT_LE(l.width, wrap);
        std::uint32_t lo = ~0u;
        for (std::uint32_t k = l.first; k < l.first + l.count; ++k)
            lo = std::min(lo, t.glyphs[k].cluster);
        EXPECT_GE(lo, before) << "each line goes on where the one above ended";
        before = lo;
    }
    EXPECT_EQ(t.height(), t.lineHeight * static_cast<int>(t.lines.size()));
    const LaidOutText two = face_->layOut("Zumi\nزومی");
    ASSERT_EQ(two.lines.size(), 2u);
    EXPECT_FALSE(two.lines[0].rightToLeft);
    EXPECT_TRUE(two.lines[1].rightToLeft) << "each paragraph has its own direction";
}

TEST_F(TextLayout, BrokenUtf8ShowsReplacementCharacters) {
    ASSERT_TRUE(face_);
    for (const std::string& bad :
         {std::string("a\xff"
                      "b"),
          std::string("a\xd8"),
          std::string("\xe2\x82"
                      "b"),
          std::string("a\xc0\xafz"), std::string("\xed\xa0\x80"), std::string(1, '\0') + "x"}) {
        const LaidOutText t = face_->layOut(bad);
        ASSERT_EQ(t.lines.size(), 1u);
        const std::vector<std::uint32_t> g = indices(t);
        if (bad[0] != '\0') {
            EXPECT_NE(std::find(g.begin(), g.end(), face_->glyphOf(0xfffd)), g.end());
        }
    }
}

TEST(Utf8, BrokenBytesOfASceneOrTheStoreBecomeReplacementCharactersOnScreen) {
    EXPECT_EQ(wide("a\xff"
                   "b"),
              L"a\ufffd"
              "b");
    EXPECT_EQ(wide("\xd8"), L"\ufffd") << "cut at the end of the text";
    EXPECT_EQ(wide("\xe2\x82"), L"\ufffd\ufffd");
    EXPECT_EQ(wide("\xc0\xaf"), L"\ufffd\ufffd") << "an overlong slash";
    EXPECT_EQ(wide("\xed\xa0\x80"), L"\ufffd\ufffd\ufffd") << "a UTF-16 surrogate";
    EXPECT_EQ(wide("سارا"), L"\u0633\u0627\u0631\u0627");
    EXPECT_EQ(utf8(wide("«سارا» Sara").c_str()), "«سارا» Sara");
}

TEST(TextFaceOpen, AFontThatCannotDrawPersianIsRefusedWithAClearMessage) {
    std::string error;
    EXPECT_FALSE(TextFace::open(kLatinOnly, 18, error));
    EXPECT_EQ(error, std::string("the font ") + kLatinOnly +
                         " cannot draw the game's text: it has no glyph for 'ا' (U+0627) and 24 "
                         "more");
    const auto latin = TextFace::open(kLatinOnly, 18, error, U"Aa");
    ASSERT_TRUE(latin) << error;
    EXPECT_EQ(latin->missingLetters(U"سلام Ali"), "it has no glyph for 'س' (U+0633) and 3 more");
    EXPECT_EQ(latin->missingLetters(U"Ali\u200c"), "");
    EXPECT_FALSE(TextFace::open("/no/such/font.ttf", 18, error));
    EXPECT_EQ(error, "the font /no/such/font.ttf is missing or not a font FreeType reads");
}

} // namespace
} // namespace village
