/*
 * Parses pasted text into a FeatureTable in two passes: the first counts the numbers, the second
 * stores them, so the table is allocated once at its exact size. Import drops a byte-order mark
 * and the header lines, takes the column count from the first data line, checks that the total
 * divides by it and then fills the table point by point. Counting and storing both go through
 * ForEachNumber, which keeps them agreed on what a number is. The progress hook is called during
 * both passes and can cancel either.
 */
#include "data/ClipboardImporter.h"

#include "data/NumberForm.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <new>

namespace {

struct Separators {
    std::array<bool, 256> is{};
    bool endNumbers = true; // no separator could be part of a number
};

Separators MakeSeparators(std::string_view separators)
{
    Separators table;
    for (const char c : separators) {
        const unsigned char u = static_cast<unsigned char>(c);
        table.is[u] = true;
        // If '.' separates, "1.5" is two tokens, 1 and 5, but a parse running on through the text
        // would take it as one number. Such a separator forces the path that finds the token's end
        // before parsing.
        if (NumberForm::IsDigit(u) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')
            table.endNumbers = false;
    }
    return table;
}

// Calls f(value) for every token of text that is a number, in order, until f
// returns false. Leading white space of a token (a CR left by CR LF, say) is
// skipped before the number. Every kProgressStep bytes, step(bytes passed)
// says whether to go on; false when it said stop.
template <typename F, typename Step>
bool ForEachNumber(std::string_view text, const Separators& separators, F f, Step step)
{
    const auto& separator = separators.is;
    const char* p = text.data();
    const char* const end = p + text.size();
    const char* nextStep = p + ClipboardImporter::kProgressStep;
    while (p < end) {
        // Looked at once per token, so a very long token delays the call, and calls are at least
        // kProgressStep bytes apart rather than at exact multiples.
        if (p >= nextStep) {
            if (!step(p - text.data()))
                return false;
            nextStep = p + ClipboardImporter::kProgressStep;
        }
        while (p < end && separator[static_cast<unsigned char>(*p)])
            ++p;
        if (p == end)
            break;
        const char* q = p;
        // White space that is itself a separator ends the token and must not be skipped here. A
        // token of white space alone, such as a CR after a trailing comma, leaves q at the token's
        // end and counts as no number.
        while (q < end && !separator[static_cast<unsigned char>(*q)] &&
               NumberForm::IsSpace(static_cast<unsigned char>(*q)))
            ++q;
        float value = 0.0f;
        std::size_t length = 0;
        if (separators.endNumbers) {
            // A separator stops a number anyway: read it straight from the text,
            // then pass over whatever else the token holds.
            if (q < end && !separator[static_cast<unsigned char>(*q)])
                length = NumberForm::Parse(q, end, value);
            // With length 0 the loop below still passes over the whole token, so p moves on in
            // every round and "abc" is not tried again at its second letter.
            p = q + length;
            while (p < end && !separator[static_cast<unsigned char>(*p)])
                ++p;
        } else {
            const char* tokenEnd = q;
            while (tokenEnd < end && !separator[static_cast<unsigned char>(*tokenEnd)])
                ++tokenEnd;
            if (q < tokenEnd)
                length = NumberForm::Parse(q, tokenEnd, value);
            p = tokenEnd;
        }
        // A stop asked for by f is a normal end, hence true; false is kept for a stop by step,
        // which Import reports as Cancelled.
        if (length != 0 && !f(value))
            return true;
    }
    return true;
}

template <typename F> void ForEachNumber(std::string_view text, const Separators& separators, F f)
{
    ForEachNumber(text, separators, f, [](std::ptrdiff_t) { return true; });
}

ClipboardImporter::Result Failure(ClipboardImporter::Status status, std::string message)
{
    ClipboardImporter::Result result;
    result.status = status;
    result.message = std::move(message);
    return result;
}

} // namespace

std::int64_t ClipboardImporter::CountNumbers(std::string_view text, std::string_view separators)
{
    std::int64_t count = 0;
    ForEachNumber(text, MakeSeparators(separators), [&count](float) {
        ++count;
        return true;
    });
    return count;
}

std::string_view ClipboardImporter::SkipByteOrderMark(std::string_view text)
{
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    // substr clips at the text's end, so a text shorter than the mark just compares unequal.
    if (text.substr(0, kMark.size()) == kMark)
        text.remove_prefix(kMark.size());
    return text;
}

std::string_view ClipboardImporter::SkipHeaderLines(std::string_view text, bool& found,
                                                    std::string_view* lastHeader)
{
    found = false;
    if (lastHeader != nullptr)
        *lastHeader = {};
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        const std::string_view line = text.substr(0, lf);
        // all_of holds for an empty range, so an empty line counts as data and ends the header. As
        // the first data line it gives Import a dimension count of 0.
        const bool data = std::all_of(line.begin(), line.end(), [](char c) {
            return NumberForm::IsDataChar(static_cast<unsigned char>(c));
        });
        if (data) {
            found = true;
            return text;
        }
        if (lastHeader != nullptr)
            *lastHeader = line;
        // The last line may lack its LF. Without this test npos + 1 would wrap to 0, give the same
        // text again and loop for ever.
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    }
    return text;
}

ClipboardImporter::Result ClipboardImporter::Import(std::string_view text, FeatureTable& table)
{
    return Import(text, table, ProgressHook());
}

ClipboardImporter::Result ClipboardImporter::Import(std::string_view text, FeatureTable& table,
                                                    const ProgressHook& progress)
{
    // Released before anything can fail, so the early returns ahead of Allocate leave no old data
    // behind.
    table.Release();
    // Header lines count as done in both passes.
    const std::int64_t size = std::int64_t(text.size());
    // passStart is where the text of the current pass begins on a scale from 0 to 2 * size, and
    // step sees its changes by reference. For 100 bytes with 10 of header it is 0 here, 10 while
    // counting and 110 while storing.
    std::int64_t passStart = size - std::int64_t(text.size());
    auto step = [&](std::ptrdiff_t bytes) { return !progress || progress(passStart + bytes, 2 * size); };
    const Result cancelled = Failure(Status::Cancelled, std::string());
    if (!step(0))
        return cancelled;
    const char kTooFew[] = "ERROR: Less than 4 data items read from file.";

    bool found = false;
    std::string_view headerLine;
    text = SkipHeaderLines(SkipByteOrderMark(text), found, &headerLine);
    if (!found)
        return Failure(Status::TooFewItems, kTooFew);
    const std::int64_t dims = CountNumbers(text.substr(0, text.find('\n')), kSeparators);
    passStart = size - std::int64_t(text.size());
    std::int64_t total = 0;
    const bool counted = ForEachNumber(
        text, MakeSeparators(kSeparators),
        [&total](float) {
            ++total;
            return true;
        },
        step);
    if (!counted)
        return cancelled;

    // Zero has to be turned away before total % dims divides by it.
    if (dims == 0)
        return Failure(Status::NoDimension, "Dimension count = 0. Abandoning.");
    if (total < 4)
        return Failure(Status::TooFewItems, kTooFew);
    if (total % dims != 0) {
        char message[160];
        std::snprintf(message, sizeof message,
                      "Missing items. There are %" PRId64 " items in first data line, but %" PRId64
                      " total items; abandoning",
                      dims, total);
        return Failure(Status::MissingItems, message);
    }
    const std::int64_t points = total / dims;
    // Allocate takes 32-bit counts, so larger ones are refused before the casts could cut them
    // down.
    constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();
    if (dims > kMax32 || points > kMax32)
        return Failure(Status::TooLarge, "Too many items to hold. Abandoning.");
    if (!table.Allocate(std::int32_t(dims), std::int32_t(points)))
        return Failure(Status::OutOfMemory, "Not enough memory for the pasted table. Abandoning.");

    // The same tokens as counted, so exactly points x dims values arrive; the
    // loop still stops at the table's end whatever the counts say.
    const std::size_t d = std::size_t(dims);
    const std::size_t n = std::size_t(points);
    std::size_t k = 0;
    std::size_t i = 0;
    passStart = 2 * size - std::int64_t(text.size());
    const bool stored = ForEachNumber(
        text, MakeSeparators(kSeparators),
        [&](float value) {
            // Numbers arrive point by point but are stored by column: k walks the columns and i
            // moves on after every d values. With d = 3 the fifth number lands in column 1, row 1,
            // counted from 0.
            table.MutableColumn(k)[i] = value;
            if (++k == d) {
                k = 0;
                ++i;
            }
            return i < n;
        },
        step);
    // The last chance to stop: the table is complete, but not yet taken.
    if (!stored || (progress && !progress(2 * size, 2 * size))) {
        table.Release();
        return cancelled;
    }
    // A CR LF line end leaves its CR on the line.
    if (!headerLine.empty() && headerLine.back() == '\r')
        headerLine.remove_suffix(1);
    Result result;
    // headerLine is only a view into the caller's text, so this copy may need memory. The table is
    // already full by now and must be released, because a failed import leaves nothing in it.
    try {
        result.headerLine = headerLine;
    } catch (const std::bad_alloc&) {
        table.Release();
        return Failure(Status::OutOfMemory, "Not enough memory for the pasted table. Abandoning.");
    }
    return result;
}
