#include "data/ColourHistory.h"

#include "data/ColourScale.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Colours = std::vector<COLORREF>;
constexpr COLORREF kRed = RGB(255, 0, 0);

// Colours of a recolouring by a colour-index dimension: scale entries.
Colours ScaleColours(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    Colours colours(n);
    for (COLORREF& c : colours)
        c = ColourScale::Entry(int(random() % 256));
    return colours;
}

// Arbitrary colours, all different as far as chance goes.
Colours RandomColours(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    Colours colours(n);
    for (COLORREF& c : colours)
        c = random() & 0xFFFFFFu;
    return colours;
}

} // namespace

// Each kind of colour change is taken back by Undo and done again by Redo,
// and the history names it.
TEST(ColourHistory, UndoAndRedoEachKindOfChange)
{
    const std::size_t n = 5000;
    const Colours start = ScaleColours(n, 1);
    struct Row {
        const char* name;
        std::function<Colours(Colours)> change;
    };
    const Row rows[] = {
        {"Colour sel",
         [](Colours c) {
             for (std::size_t i = 100; i < 4000; i += 3)
                 c[i] = RGB(0, 255, 0);
             return c;
         }},
        {"pick col",
         [](Colours c) {
             c[4999] = c[0];
             return c;
         }},
        {"swap col",
         [](Colours c) {
             for (COLORREF& x : c)
                 x = x == ColourScale::Entry(0)     ? ColourScale::Entry(255)
                     : x == ColourScale::Entry(255) ? ColourScale::Entry(0)
                                                    : x;
             return c;
         }},
        {"colour index", [](Colours) { return ScaleColours(n, 2); }},
        {"colour index 0", [](Colours c) { return Colours(c.size(), kRed); }},
        {"arbitrary colours everywhere", [](Colours) { return RandomColours(n, 3); }},
        {"the first and the last point",
         [](Colours c) {
             c.front() ^= 1;
             c.back() ^= 1;
             return c;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ColourHistory history;
        const Colours after = row.change(start);
        ASSERT_NE(after, start);
        ASSERT_TRUE(history.Record(row.name, start, after));
        EXPECT_EQ(history.UndoName(), row.name);
        EXPECT_EQ(history.RedoName(), "");
        EXPECT_FALSE(history.CanRedo());
        Colours colours = after;
        ASSERT_TRUE(history.Undo(colours));
        EXPECT_EQ(colours, start);
        EXPECT_FALSE(history.CanUndo());
        EXPECT_EQ(history.RedoName(), row.name);
        EXPECT_FALSE(history.Undo(colours));
        ASSERT_TRUE(history.Redo(colours));
        EXPECT_EQ(colours, after);
        EXPECT_FALSE(history.Redo(colours));
        EXPECT_LE(history.Bytes(), 200 + n * 8 + n / 8);
    }
}

TEST(ColourHistory, StepsUndoInOrderAndANewStepDropsTheRedoSteps)
{
    ColourHistory history;
    std::vector<Colours> states = {Colours(100, kRed)};
    for (unsigned k = 1; k <= 5; ++k) {
        Colours next = states.back();
        next[k * 10] = k;
        next[k * 10 + 1] = k;
        ASSERT_TRUE(history.Record("step " + std::to_string(k), states.back(), next));
        states.push_back(next);
    }
    Colours colours = states.back();
    for (int k = 5; k >= 1; --k) {
        EXPECT_EQ(history.UndoName(), "step " + std::to_string(k));
        ASSERT_TRUE(history.Undo(colours));
        EXPECT_EQ(colours, states[std::size_t(k - 1)]);
    }
    ASSERT_TRUE(history.Redo(colours));
    ASSERT_TRUE(history.Redo(colours));
    EXPECT_EQ(colours, states[2]);
    EXPECT_EQ(history.RedoName(), "step 3");

    Colours other = colours;
    other[99] = 7;
    ASSERT_TRUE(history.Record("other", colours, other));
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.Steps(), 3u);
    ASSERT_TRUE(history.Undo(other));
    EXPECT_EQ(other, states[2]);
    EXPECT_EQ(history.UndoName(), "step 2");
}

TEST(ColourHistory, WhatIsNotRecordedOrNotApplied)
{
    ColourHistory history;
    const Colours a(10, kRed);
    Colours b = a;
    b[3] = 0;
    EXPECT_FALSE(history.Record("no change", a, a));
    EXPECT_FALSE(history.Record("lengths differ", a, Colours(9, 0)));
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(history.Bytes(), 0u);

    ASSERT_TRUE(history.Record("Colour sel", a, b));
    Colours shorter(9, 5);
    EXPECT_FALSE(history.Undo(shorter)); // a table of another size
    EXPECT_EQ(shorter, Colours(9, 5));
    EXPECT_TRUE(history.CanUndo());
    EXPECT_FALSE(history.Record("no change", b, b)); // keeps the steps
    EXPECT_TRUE(history.CanUndo());
    // A change between arrays of different lengths cannot be undone, and the
    // steps before it no longer fit the colours after it.
    EXPECT_FALSE(history.Record("lengths differ", b, Colours(9, 0)));
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(history.Bytes(), 0u);
}

TEST(ColourHistory, ResetForgetsEverything)
{
    ColourHistory history;
    const Colours a(10, kRed);
    Colours b = a;
    b[0] = 0;
    ASSERT_TRUE(history.Record("Colour sel", a, b));
    ASSERT_TRUE(history.Record("pick col", b, a));
    Colours colours = a;
    ASSERT_TRUE(history.Undo(colours));
    history.Reset();
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.UndoName(), "");
    EXPECT_EQ(history.RedoName(), "");
    EXPECT_EQ(history.Bytes(), 0u);
    EXPECT_EQ(history.Steps(), 0u);
    EXPECT_FALSE(history.Undo(colours));
    EXPECT_EQ(colours, b);
}

TEST(ColourHistory, AtTheStepBoundTheOldestStepsGo)
{
    ColourHistory history; // 50 steps
    Colours colours(64, kRed);
    const Colours start = colours;
    for (COLORREF k = 1; k <= 60; ++k) {
        Colours next = colours;
        next[k % 64] = k;
        ASSERT_TRUE(history.Record("step", colours, next));
        colours = next;
        EXPECT_LE(history.Steps(), 50u);
    }
    int undone = 0;
    while (history.Undo(colours))
        ++undone;
    EXPECT_EQ(undone, 50);
    // Back to the state after the first ten steps.
    Colours expected = start;
    for (COLORREF k = 1; k <= 10; ++k)
        expected[k % 64] = k;
    EXPECT_EQ(colours, expected);
}

TEST(ColourHistory, AtTheByteBoundTheOldestStepsGo)
{
    const std::size_t n = 10000;
    ColourHistoryLimits limits;
    limits.maxBytes = 200000; // about five arbitrary recolourings of 10000 points
    ColourHistory history(limits);
    std::vector<Colours> states = {RandomColours(n, 0)};
    for (unsigned k = 1; k <= 12; ++k) {
        states.push_back(RandomColours(n, k));
        ASSERT_TRUE(history.Record("colour index", states[k - 1], states[k]));
        EXPECT_LE(history.Bytes(), limits.maxBytes);
    }
    const std::size_t kept = history.Steps();
    EXPECT_GE(kept, 2u);
    EXPECT_LT(kept, 12u);
    Colours colours = states.back();
    while (history.Undo(colours)) {
    }
    EXPECT_EQ(colours, states[12 - kept]);

    // A step larger than the bound on its own cannot be kept, and without it
    // the older steps lead nowhere: the history empties.
    ColourHistoryLimits tiny;
    tiny.maxBytes = 500;
    ColourHistory small(tiny);
    Colours a(100, kRed), b = a;
    b[1] = 0;
    ASSERT_TRUE(small.Record("pick col", a, b));
    EXPECT_FALSE(small.Record("colour index", b, RandomColours(100, 9)));
    EXPECT_FALSE(small.CanUndo());
    EXPECT_EQ(small.Bytes(), 0u);
}

// One colour before and one after cost next to nothing per point: such a step
// fits a bound far below four bytes a point.
TEST(ColourHistory, AUniformChangeFitsASmallBound)
{
    const std::size_t n = 20000;
    ColourHistoryLimits limits;
    limits.maxBytes = 5000;
    ColourHistory history(limits);
    Colours colours(n, kRed);
    const Colours green(n, RGB(0, 255, 0));
    ASSERT_TRUE(history.Record("Colour sel", colours, green));
    EXPECT_LE(history.Bytes(), n / 8 + 1024);
    colours = green;
    ASSERT_TRUE(history.Undo(colours));
    EXPECT_EQ(colours, Colours(n, kRed));
}

// The viewer's memory goal: a table of a million points keeps its history
// within 64 MiB, and each full recolouring costs what the packing promises.
TEST(ColourHistory, AMillionPointsStayWithinTheMemoryBound)
{
    const std::size_t n = 1'000'000;
    ColourHistory history;
    std::vector<unsigned> seeds = {0};
    Colours colours = RandomColours(n, 0);
    std::size_t lastBytes = 0;
    for (unsigned k = 1; k <= 20; ++k) {
        const bool scale = k % 2 == 0;
        const Colours next = scale ? ScaleColours(n, k) : RandomColours(n, k);
        ASSERT_TRUE(history.Record("colour index", colours, next));
        colours = next;
        seeds.push_back(k);
        EXPECT_LE(history.Bytes(), ColourHistoryLimits{}.maxBytes);
        if (k == 1) { // arbitrary colours, before and after
            EXPECT_LE(history.Bytes(), n * 8 + n / 8 + 1024);
        }
        if (k == 2) { // arbitrary before, scale colours after: 4 + 1 bytes a point
            EXPECT_LE(history.Bytes() - lastBytes, n * 5 + n / 8 + 2048);
        }
        lastBytes = history.Bytes();
    }
    // A recolouring by the scale from red costs little more than 1 byte a point.
    ColourHistory fromRed;
    ASSERT_TRUE(fromRed.Record("colour index", Colours(n, kRed), ScaleColours(n, 5)));
    EXPECT_LE(fromRed.Bytes(), n + n / 8 + 2048);
    // Colour sel of every other point, all to one colour.
    Colours selected = colours;
    for (std::size_t i = 0; i < n; i += 2)
        selected[i] = RGB(0, 255, 0);
    ColourHistory sel;
    ASSERT_TRUE(sel.Record("Colour sel", colours, selected));
    EXPECT_LE(sel.Bytes(), n * 2 + n / 8 + 2048); // bits + up to 4 bytes per changed point

    const std::size_t kept = history.Steps();
    EXPECT_GE(kept, 8u);
    while (history.Undo(colours)) {
    }
    const unsigned oldest = seeds[seeds.size() - 1 - kept];
    EXPECT_EQ(colours, oldest % 2 == 0 && oldest != 0 ? ScaleColours(n, oldest) : RandomColours(n, oldest));
}

// A selection or a swap recorded from the change itself, with no copy of the
// colours after it, is the very step Record makes of the colours before and after.
TEST(ColourHistory, ChangesRecordedBeforeTheyAreMadeAreTheSameSteps)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pick(0, 5);
    const COLORREF palette[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(9, 9, 9)};
    std::vector<COLORREF> colours(5000);
    std::vector<std::uint8_t> flags(4000); // shorter than the colours: the rest is not selected
    for (COLORREF& c : colours)
        c = palette[pick(random) % 4];
    for (std::uint8_t& f : flags)
        f = std::uint8_t(pick(random) == 0 ? 3 : 0);
    const COLORREF to = palette[3];
    struct Row {
        const char* name;
        std::function<bool(ColourHistory&, std::span<const COLORREF>)> record;
        std::function<COLORREF(std::size_t, COLORREF)> after;
    } rows[] = {
        {"selection",
         [&](ColourHistory& h, std::span<const COLORREF> c) {
             return h.RecordSelection("sel", c, flags, to);
         },
         [&](std::size_t i, COLORREF c) { return i < flags.size() && flags[i] != 0 ? to : c; }},
        {"swap",
         [&](ColourHistory& h, std::span<const COLORREF> c) {
             return h.RecordSwap("sel", c, palette[1], to);
         },
         [&](std::size_t, COLORREF c) { return c == palette[1] ? to : c; }},
        {"selection changing nothing",
         [&](ColourHistory& h, std::span<const COLORREF> c) {
             return h.RecordSelection("sel", c, std::vector<std::uint8_t>(10, 0), to);
         },
         [&](std::size_t, COLORREF c) { return c; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<COLORREF> after = colours;
        for (std::size_t i = 0; i < after.size(); ++i)
            after[i] = row.after(i, colours[i]);
        ColourHistory direct, copied;
        const bool recorded = row.record(direct, colours);
        EXPECT_EQ(recorded, copied.Record("sel", colours, after));
        EXPECT_EQ(direct.Bytes(), copied.Bytes());
        if (!recorded)
            continue;
        std::vector<COLORREF> undone = after;
        ASSERT_TRUE(direct.Undo(undone));
        EXPECT_EQ(undone, colours);
        ASSERT_TRUE(direct.Redo(undone));
        EXPECT_EQ(undone, after);
    }
}
