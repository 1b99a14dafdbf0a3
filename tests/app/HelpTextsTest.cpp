/*
 * Pins the table of tip texts by control id: how many different ids it holds, which ids stand at
 * three of its positions, and what the lookup gives for known ids and for ids without a text,
 * where it must be a null pointer.
 */
#include "app/HelpTexts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(HelpTexts, FortyEightDistinctControlsInRegistrationOrder)
{
    // The set drops repeats, so its size counts different ids, not entries.
    std::set<int> ids;
    for (const auto& entry : HelpTexts::kMainDialog)
        ids.insert(entry.id);
    EXPECT_EQ(ids.size(), 48u);
    EXPECT_EQ(HelpTexts::kMainDialog[0].id, 1003);
    EXPECT_EQ(HelpTexts::kMainDialog[14].id, 1012);
    EXPECT_EQ(HelpTexts::kMainDialog[47].id, 1017);
}

TEST(HelpTexts, AxisTextsNameTheirOwnAxis)
{
    struct Row {
        int id;
        const char* text;
    };
    const Row rows[] = {
        {1003, "Load data from file."},
        {1013, "Load data from file."},
        {5001, "The maximum value of the Y axis."},
        {1012, "The maximum value of the Z axis."},
        {1041, "Set data dimension displayed on X axis."},
        {1043, "Set data dimension displayed on Y axis."},
        {1042, "Set data dimension displayed on Z axis."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        // Asserted first, since building a std::string from a null pointer is undefined.
        ASSERT_NE(HelpTexts::ForControl(row.id), nullptr);
        EXPECT_EQ(std::string(HelpTexts::ForControl(row.id)), row.text);
    }
    // The "?" button, the hidden Cancel and the placeholder have none.
    EXPECT_EQ(HelpTexts::ForControl(57670), nullptr);
    EXPECT_EQ(HelpTexts::ForControl(2), nullptr);
    EXPECT_EQ(HelpTexts::ForControl(1000), nullptr);
}
