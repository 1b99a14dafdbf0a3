// The progress service's pairing (CProgress) over the scripted platform: the
// window is shown and closed on every way out, Cancel comes at the step the
// test scripts, and a hidden progress is never cancelled.
#include "platform/CProgress.h"
#include "support/CScriptedPlatform.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

TEST(Progress, ShownClosedAndCancelledAsScripted)
{
    struct Row {
        const char* name;
        bool show;
        std::optional<int> cancelAt;
        int steps;
        std::vector<bool> cancelled; // Step's answer at 1, 2, ...
        std::size_t windows;
    };
    const Row rows[] = {
        {"runs to the end", true, std::nullopt, 3, {false, false, false}, 1},
        {"Cancel at the second step stays pressed", true, 2, 3, {false, true, true}, 1},
        {"Cancel before the first step", true, 0, 2, {true, true}, 1},
        {"hidden: nothing shown, never cancelled", false, 1, 2, {false, false}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CScriptedPlatform platform;
        CPlatform::Install(&platform);
        platform.cancelProgressAt = row.cancelAt;
        {
            CProgress progress("Reading", "line 0", 10, row.show);
            for (int i = 1; i <= row.steps; ++i)
                EXPECT_EQ(progress.Step(i, "line " + std::to_string(i)), row.cancelled[std::size_t(i - 1)])
                    << "step " << i;
            if (row.show) {
                ASSERT_EQ(platform.progress.size(), 1u);
                EXPECT_FALSE(platform.progress[0].ended);
            }
        }
        ASSERT_EQ(platform.progress.size(), row.windows);
        if (row.windows > 0) {
            const CScriptedPlatform::Progress& shown = platform.progress[0];
            EXPECT_EQ(shown.caption, "Reading");
            EXPECT_EQ(shown.maximum, 10);
            EXPECT_EQ(shown.label, "line " + std::to_string(row.steps));
            EXPECT_EQ(shown.values.size(), std::size_t(row.steps));
            EXPECT_TRUE(shown.ended);
            // A closed window has no Cancel to press.
            EXPECT_FALSE(platform.ProgressCancelled());
        }
        CPlatform::Install(nullptr);
    }
}

// A second window starts without the first one's Cancel.
TEST(Progress, EachWindowStartsUncancelled)
{
    CScriptedPlatform platform;
    CPlatform::Install(&platform);
    platform.cancelProgressAt = 1;
    {
        CProgress first("Make AVI", "frame 0 of 2", 2);
        EXPECT_TRUE(first.Step(1));
    }
    platform.cancelProgressAt.reset();
    {
        CProgress second("Make AVI", "frame 0 of 2", 2);
        EXPECT_FALSE(platform.ProgressCancelled());
        EXPECT_FALSE(second.Step(1));
    }
    EXPECT_EQ(platform.progress.size(), 2u);
    CPlatform::Install(nullptr);
}

} // namespace
