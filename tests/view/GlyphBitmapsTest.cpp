// The glyphs of characters outside the display lists: the same font at the
// same size as the lists, the font's replacement for what it lacks, and a
// cache that stays bounded without pulling glyphs from under their holders.
#include "view/GlyphBitmaps.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

using Glyph = GlyphBitmaps::Glyph;

// The pixels a glyph sets, relative to the pen position.
std::set<std::pair<int, int>> Ink(const Glyph& glyph)
{
    std::set<std::pair<int, int>> ink;
    // Rows are padded to whole bytes, leftmost pixel in the highest bit. A glyph 10 wide takes (10
    // + 7) / 8 = 2 bytes a row, and its pixel x = 9 is byte 1, mask 0x80 >> 1 = 0x40.
    const int rowBytes = (glyph.width + 7) / 8;
    for (int y = 0; y < glyph.height; ++y)
        for (int x = 0; x < glyph.width; ++x)
            if (glyph.bits[std::size_t(y * rowBytes + x / 8)] & (0x80u >> (x % 8)))
                ink.emplace(x - int(glyph.xOrigin), y - int(glyph.yOrigin));
    return ink;
}

// Compares the pixels set around the pen, not the raw bytes, so two bitmaps with different margins
// still match if they draw alike.
TEST(GlyphBitmaps, CharactersOutsideTheListsAreDrawnLikeThoseInThem)
{
    const std::vector<Glyph>& lists = GlyphBitmaps::Get();
    // The loop indexes lists by character code, so a short list has to end the test here.
    ASSERT_EQ(lists.size(), std::size_t(GlyphBitmaps::kGlyphCount));
    int inked = 0;
    for (char32_t code = 0; code < char32_t(GlyphBitmaps::kGlyphCount); ++code) {
        SCOPED_TRACE(int(code));
        const auto glyph = GlyphBitmaps::Lookup(code);
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->advance, lists[code].advance);
        EXPECT_EQ(Ink(*glyph), Ink(lists[code]));
        inked += !Ink(lists[code]).empty();
    }
    // Two blank glyphs compare equal as well, so enough of the pairs must have pixels for the
    // match to mean something.
    EXPECT_GT(inked, 180);
}

TEST(GlyphBitmaps, CharactersTheFontLacksShowItsReplacement)
{
    const auto replacement = GlyphBitmaps::Lookup(U'\uFFFD');
    ASSERT_NE(replacement, nullptr);
    // A blank replacement would make the comparisons below pass for characters that draw nothing.
    ASSERT_GT(Ink(*replacement).size(), 20u);
    ASSERT_GT(replacement->advance, 0.0f);
    for (const char32_t code : {U'\u6E29', U'\uAC00', U'\U0010FFFD'}) {
        SCOPED_TRACE(int(code));
        const auto glyph = GlyphBitmaps::Lookup(code);
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(Ink(*glyph), Ink(*replacement));
        EXPECT_EQ(glyph->advance, replacement->advance);
    }
    // Characters the font has are their own.
    for (const char32_t code : {U'\u03C3', U'\u0414', U'\u20AC', U'\u00FF', U'\U0001F600'}) {
        SCOPED_TRACE(int(code));
        const auto glyph = GlyphBitmaps::Lookup(code);
        ASSERT_NE(glyph, nullptr);
        EXPECT_FALSE(Ink(*glyph).empty());
        EXPECT_NE(Ink(*glyph), Ink(*replacement));
    }
}

TEST(GlyphBitmaps, AHeldGlyphOutlivesTheCachesRenewal)
{
    const auto sigma = GlyphBitmaps::Lookup(U'\u03C3');
    ASSERT_NE(sigma, nullptr);
    // A copy taken before the cache fills, to compare with what the held pointer shows afterwards.
    const auto ink = Ink(*sigma);
    // More than twice as many different codes as the cache may keep. They start at 0x400, above
    // sigma's 0x3C3, so the loop never asks for sigma again.
    for (char32_t code = 0x400; code < 0x400 + 2 * GlyphBitmaps::kMaxCachedGlyphs + 1; ++code)
        ASSERT_NE(GlyphBitmaps::Lookup(code), nullptr) << int(code);
    EXPECT_EQ(Ink(*sigma), ink);
    EXPECT_EQ(Ink(*GlyphBitmaps::Lookup(U'\u03C3')), ink);
}

TEST(GlyphBitmaps, TextWidthIsTheSumOfTheAdvancesOfTheDecodedCharacters)
{
    const std::vector<Glyph>& lists = GlyphBitmaps::Get();
    ASSERT_FALSE(lists.empty());
    const auto advance = [&](char32_t c) { return GlyphBitmaps::Lookup(c)->advance; };
    // The cut sequence is the first two of the euro sign's three bytes and counts as one
    // replacement, not two.
    const struct {
        const char* name;
        std::string text;
        float width;
    } rows[] = {
        {"empty", "", 0.0f},
        {"ASCII", "Xy", lists['X'].advance + lists['y'].advance},
        {"Latin-1 in UTF-8", "\xC3\xA4\xC2\xB0", lists[0xE4].advance + lists[0xB0].advance},
        {"beyond Latin-1", "\xCF\x83\xE2\x82\xAC", advance(U'\u03C3') + advance(U'\u20AC')},
        {"an invalid byte", "a\xFF", lists['a'].advance + advance(U'\uFFFD')},
        {"a cut sequence", "\xE2\x82", advance(U'\uFFFD')},
        {"controls move nothing", "\x01\x7F", 0.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The floats are compared exactly, with no tolerance for rounding.
        EXPECT_EQ(GlyphBitmaps::TextWidth(row.text), row.width);
    }
}

} // namespace
