/*
 * Runs QuotedText::Name and QuotedText::Always over one table of names: Name returns a name bare
 * unless it holds a quote or a control character, while Always quotes and escapes every one.
 */
#include "data/QuotedText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(QuotedText, QuotesOnlyNamesThatWouldMisleadInALine)
{
    struct Row {
        std::string name, shown, always;
    };
    // A backslash alone does not make Name quote, but inside quotes it is doubled. The nul row
    // states its length, 5, because a plain literal would end at the zero byte.
    const Row rows[] = {
        {"data.csv", "data.csv", "'data.csv'"},
        {"", "", "''"},
        {"/tmp/with space/ü.csv", "/tmp/with space/ü.csv", "'/tmp/with space/ü.csv'"},
        {"back\\slash", "back\\slash", "'back\\\\slash'"},
        {"a\nb.csv", "'a\\nb.csv'", "'a\\nb.csv'"},
        {"tab\there", "'tab\\there'", "'tab\\there'"},
        {"it's", "'it\\'s'", "'it\\'s'"},
        {"say \"hi\"", "'say \"hi\"'", "'say \"hi\"'"},
        {std::string("nul\0x", 5), "'nul\\000x'", "'nul\\000x'"},
        {"\x1b[31mred\x7f\r", "'\\033[31mred\\177\\015'", "'\\033[31mred\\177\\015'"},
        {"q\\'\n", "'q\\\\\\'\\n'", "'q\\\\\\'\\n'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        EXPECT_EQ(QuotedText::Name(row.name), row.shown);
        EXPECT_EQ(QuotedText::Always(row.name), row.always);
        EXPECT_EQ(QuotedText::Name(row.name).find('\n'), std::string::npos);
    }
}

} // namespace
