#include "data/NumberScanner.h"

#include "data/NumberForm.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

bool IsSeparator(char c)
{
    return NumberForm::IsSpace(static_cast<unsigned char>(c)) || c == ',';
}

// What a reader makes of a text: the floats' bits in order, and whether it
// stopped at something that is not a number.
struct Numbers {
    std::vector<std::uint32_t> bits;
    bool stopped = false;
};

// One number after the other with NumberForm::Parse, as the reading rules say.
Numbers OneByOne(const std::string& text)
{
    Numbers numbers;
    const char* const last = text.data() + text.size();
    for (const char* p = text.data(); p < last;) {
        if (IsSeparator(*p)) {
            ++p;
            continue;
        }
        float value;
        const std::size_t length = NumberForm::Parse(p, last, value);
        if (length == 0) {
            numbers.stopped = true;
            break;
        }
        numbers.bits.push_back(std::bit_cast<std::uint32_t>(value));
        p += length;
    }
    return numbers;
}

// Which of the scanner's ways reads: the one the processor takes, or the
// portable one whatever it is (the same when the processor has no other).
enum class Way { Chosen, Narrow };

// The scanner as the reader uses it: the tokens it leaves read one number
// after the other up to their end. The text sits in a buffer whose margins
// hold digits, so that any byte read past the text's edges would show. In
// the middle of a share the scanner's limit is just past the last separator
// and the rest is read apart; at the share's end (atEnd) the limit is the
// end of the text.
Numbers Scanned(const std::string& text, bool atEnd, Way way)
{
    std::string buffer(NumberScanner::kBefore, '7');
    buffer += text;
    buffer += std::string(NumberScanner::kAfter, '7');
    const char* const base = buffer.data() + NumberScanner::kBefore;
    const char* const last = base + text.size();
    // The scanner's limit is just past the last separator.
    std::size_t limit = text.size();
    while (!atEnd && limit > 0 && !IsSeparator(text[limit - 1]))
        --limit;
    Numbers numbers;
    std::size_t pos = 0;
    auto store = [&](float value) { numbers.bits.push_back(std::bit_cast<std::uint32_t>(value)); };
    while (pos < limit) {
        pos = way == Way::Chosen ? NumberScanner::Scan(base, pos, limit, store)
                                 : NumberScanner::ScanNarrow(base, pos, limit, store);
        if (pos == limit)
            break;
        std::size_t tokenEnd = pos;
        while (tokenEnd < limit && !IsSeparator(base[tokenEnd]))
            ++tokenEnd;
        while (pos < tokenEnd) {
            float value;
            const std::size_t length = NumberForm::Parse(base + pos, last, value);
            if (length == 0) {
                numbers.stopped = true;
                return numbers;
            }
            store(value);
            pos += length;
        }
    }
    // The rest after the last separator, as the reader's careful way reads it.
    for (const char* p = base + pos; p < last;) {
        float value;
        const std::size_t length = NumberForm::Parse(p, last, value);
        if (length == 0) {
            numbers.stopped = true;
            break;
        }
        store(value);
        p += length;
    }
    return numbers;
}

void ExpectSameNumbers(const std::string& text)
{
    const Numbers want = OneByOne(text);
    for (const Way way : {Way::Chosen, Way::Narrow}) {
        SCOPED_TRACE(way == Way::Chosen ? "the processor's way" : "the portable way");
        for (const bool atEnd : {false, true}) {
            SCOPED_TRACE(atEnd ? "at the end of a share" : "inside a share");
            const Numbers got = Scanned(text, atEnd, way);
            EXPECT_EQ(got.stopped, want.stopped) << text;
            ASSERT_EQ(got.bits.size(), want.bits.size()) << text;
            for (std::size_t i = 0; i < got.bits.size(); ++i)
                ASSERT_EQ(got.bits[i], want.bits[i]) << "number " << i << " of " << text;
        }
    }
}

} // namespace

TEST(NumberScanner, ReadsEveryTokenAsTheOneByOneReading)
{
    // Tokens where a fast way could read differently: long mantissas, float
    // midpoints, values below the normal floats, exponents at the edges,
    // signs, leading zeros, the forms of 'e' taken and refused, numbers
    // without a separator between them and the 8-byte borders of the fast
    // ways. Each is read between plain numbers at every place of the 64
    // bytes the scanner looks at together.
    const char* const tokens[] = {
        "1.5", "-2.25", "+3", "-0", "+0.0", "0", "-0.000", "5.", "-5.", ".5", "-.5", "+.5",
        // The 8-byte borders: digits, point and sign.
        "12345678", "1234567.8", "-1234567.8", "12345678.", ".12345678", "-.12345678", "123456789",
        "1234567.89", "12345678.9", "0.1234567", "99999999", "-99999999", "16777216", "16777217", "16777218",
        "16777219", "1677721.7", "8388608.5", "8388609.5", "4294967296.5e-3", "1234567890123456",
        "9007199254740993", "12345678.12345678", "123456789.123456789",
        // Float midpoints written out, and a hair either side.
        "0.500000029802322387695312", "1.00000005960464477539062", "1.0000000596046448", "1.0000000596046447",
        "3.4028235677973366e38", "33554433", "33554435",
        // Below the normal floats, and at the edges of the range.
        "1e-40", "-1e-40", "1.4e-45", "7e-46", "1.17549435e-38", "1.1754942e-38", "1e-38", "1e-45",
        "3.4028235e38", "-3.4028235e38", "3.4028236e38", "3.5e38", "1e38", "1e39", "-1e39", "1e-50",
        "0e99999", "-0e-99999", "0.000001e-40", "1e+038", "1e0001", "1e-0001", "1e22", "1e23", "1e-22",
        "1e-23", "1e10", "1e11", "1e-10", "1e-11", "16777216e10", "16777217e-10", "1234e-10", "1234e10",
        // Leading zeros.
        "0000001.5", "-0000000.25", "00000000000000000000001", "0.00000000000000000000001",
        "000000000000000000000000000000.5",
        // Forms of 'e'.
        "1e5", "1E5", "1e+5", "1e-5", "-1.5E-3", "5.e2", "1.e-2", "1e", "1e+", "1e-", "1ex", "1e5.5",
        "1.5e3e2", "e5", ".e1", "-e5", "1e+-5", "1e999", "1e-999",
        // A letter or a point where an exponent digit would be: read as a
        // digit they would make a small exponent.
        "1ee", "1eE", "1e-e", "1e.", "12e.", "-12E.", "-2.5E.", "1e+.", "12e+.",
        // Not numbers, or two in one token.
        "12abc", "abc", "-", "+", ".", "-.", "--1", "+-1", "1-2", "1+2", "1.2.3", "1..2", "0x10", "inf",
        "nan", "1e5e", "1\xC3\xA9"};
    for (const char* token : tokens) {
        SCOPED_TRACE(token);
        for (int offset = 0; offset < 70; ++offset) {
            std::string text(std::size_t(offset % 3), ' ');
            while (text.size() < std::size_t(offset))
                text += text.size() % 7 == 6 ? "," : "9";
            text += offset % 2 == 0 ? "," : "\n";
            text += token;
            text += offset % 5 == 0 ? "\r\n" : ",";
            text += "-12.5,7\n";
            ExpectSameNumbers(text);
            if (HasFailure())
                return;
        }
    }
}

TEST(NumberScanner, RandomTablesReadAsTheOneByOneReading)
{
    // Lines of numbers in the forms tables are written in, with now and
    // then a token that is not a plain number, cut at every length.
    std::mt19937_64 random(11);
    std::uniform_int_distribution<int> digits(0, 12);
    std::uniform_int_distribution<int> shape(0, 19);
    const char* const separators[] = {",", " ", "\t", ", ", "  ", ",\r\n", "\n"};
    const char* const odd[] = {"abc", "1-2", "--1", "1e", "1e+", ".", "-", "1.2.3", "1e5e", "+5"};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (int n = 0; n < 40; ++n) {
            const int kind = shape(random);
            if (kind == 0) {
                text += odd[random() % (sizeof odd / sizeof odd[0])];
            } else {
                if (kind < 5)
                    text += '-';
                else if (kind == 5)
                    text += '+';
                const int whole = digits(random);
                for (int k = 0; k < whole; ++k)
                    text += char('0' + random() % 10);
                if (kind % 3 != 0) {
                    text += '.';
                    const int fraction = digits(random);
                    for (int k = 0; k < fraction; ++k)
                        text += char('0' + random() % 10);
                }
                if (kind % 4 == 1) {
                    text += random() % 2 ? 'e' : 'E';
                    if (random() % 2)
                        text += random() % 2 ? '-' : '+';
                    text += std::to_string(random() % 60);
                }
            }
            text += separators[random() % (sizeof separators / sizeof separators[0])];
        }
        SCOPED_TRACE(text);
        for (std::size_t length = 0; length <= text.size(); length += 1 + random() % 5) {
            ExpectSameNumbers(text.substr(0, length));
            if (HasFailure())
                return;
        }
    }
}

TEST(NumberScanner, PlainTablesReadAsTheOneByOneReading)
{
    // Digits, points and minus signs only, as most tables are written: the
    // shortest way reads whole runs of such tokens together. Lengths around
    // its limits (8 digits and point, a sign besides, mantissas either side
    // of 2^24) and now and then a token without a digit, which it must leave.
    std::mt19937_64 random(29);
    const char* const separators[] = {",", " ", "\t", ",\r\n", "\n", ", "};
    const char* const odd[] = {"-", ".", "-.", "5.", ".5", "-0", "0.", "-16777217", "16777216", "-1677721.7"};
    for (int round = 0; round < 400; ++round) {
        std::string text;
        for (int n = 0; n < 60; ++n) {
            if (random() % 40 == 0) {
                text += odd[random() % (sizeof odd / sizeof odd[0])];
            } else {
                if (random() % 2)
                    text += '-';
                const int length = 1 + int(random() % 10);
                const int point = int(random() % std::uint64_t(length + 2)) - 1; // -1 or length: none
                for (int k = 0; k < length; ++k) {
                    if (k == point)
                        text += '.';
                    text += char('0' + random() % 10);
                }
            }
            text += separators[random() % (sizeof separators / sizeof separators[0])];
        }
        SCOPED_TRACE(text);
        for (std::size_t length = text.size(); length + 40 > text.size() && length > 0;
             length -= 1 + random() % 7) {
            ExpectSameNumbers(text.substr(0, length));
            if (HasFailure())
                return;
        }
        ExpectSameNumbers(text.substr(random() % 64));
        if (HasFailure())
            return;
    }
}
