// The feature file reader on the input as a file, against a model of the
// reading rules written from their description: header lines are skipped, the
// first data line's tokens give D, its lines to the end give N, then exactly
// D x N numbers must follow. The smallest block size (many block edges in a
// small file) must give the same result as the default one.
#include "data/FeatureFileReader.h"
#include "data/NumberForm.h"
#include "data/TableFileKind.h"

#include "FuzzInput.h"
#include "NumberModel.h"

#include <unistd.h>

#include <vector>

namespace {

struct Outcome {
    FeatureFileReader::Status status = FeatureFileReader::Status::Ok;
    std::string message;
    std::int64_t dims = 0;
    std::int64_t points = 0;
    std::vector<float> values; // point by point
};

// A block small enough that short inputs cross block boundaries.
constexpr std::size_t kSmallBlock = 1024;

Outcome ReadWith(std::size_t blockSize)
{
    FeatureFileReader::Options options;
    options.blockSize = blockSize;
    FeatureFileReader reader;
    Outcome outcome;
    FeatureFileReader::Result result = reader.Open(TempPath());
    FeatureTable table;
    if (result.Ok())
        result = reader.Read(table, options);
    outcome.status = result.status;
    outcome.message = result.message;
    FUZZ_CHECK(result.Ok() == result.message.empty());
    FUZZ_CHECK(result.Ok() == table.HasData());
    if (result.Ok()) {
        outcome.dims = table.dimCount;
        outcome.points = table.pointCount;
        for (std::int32_t i = 0; i < table.pointCount; ++i)
            for (std::int32_t d = 0; d < table.dimCount; ++d)
                outcome.values.push_back(table.columns[std::size_t(d)][std::size_t(i)]);
    }
    return outcome;
}

bool IsDataChar(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.' || c == ',' || c == 'e' || c == 'E';
}

bool IsWhite(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The reading rules, step by step.
Outcome Model(std::string_view text)
{
    using Status = FeatureFileReader::Status;
    Outcome outcome;
    // Header lines: up to the first line (split at LF) of data characters
    // only, after a byte-order mark at the very start, which is in no line.
    std::size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    bool found = false;
    while (!found) {
        const std::size_t lf = text.find('\n', start);
        const std::string_view line =
            text.substr(start, lf == std::string_view::npos ? text.npos : lf - start);
        bool data = true;
        for (const char c : line)
            data = data && IsDataChar(static_cast<unsigned char>(c));
        if (data) {
            found = true;
        } else if (lf == std::string_view::npos) {
            break;
        } else {
            start = lf + 1;
        }
    }
    std::int64_t dims = 0;
    std::int64_t points = 0;
    if (found) {
        const std::size_t lf = text.find('\n', start);
        std::string_view line = text.substr(start, lf == std::string_view::npos ? text.npos : lf - start);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1); // CR LF ends a line
        bool inToken = false;
        for (const char c : line) {
            const bool separator = c == ',' || c == ' ' || c == '\t';
            if (!separator && !inToken)
                ++dims;
            inToken = !separator;
        }
        const std::string_view rest = text.substr(start);
        points = std::int64_t(std::count(rest.begin(), rest.end(), '\n'));
        if (rest.empty() || rest.back() != '\n')
            ++points;
    }
    if (dims == 0 || points == 0) {
        outcome.status = Status::NoData;
        return outcome;
    }
    // The numbers: skip white space and commas, read one; stop at anything else.
    const std::int64_t expected = dims * points;
    std::int64_t count = 0;
    std::size_t pos = start;
    for (;;) {
        while (pos < text.size() && (IsWhite(static_cast<unsigned char>(text[pos])) || text[pos] == ','))
            ++pos;
        const std::size_t length = ModelNumberLength(text.substr(pos));
        float value = 0.0f;
        if (length == 0 || !ModelNumberValue(text.substr(pos, length), value))
            break;
        if (count < expected)
            outcome.values.push_back(value);
        ++count;
        pos += length;
    }
    if (count < expected) {
        outcome.status = Status::TooFewNumbers;
        outcome.values.clear();
    } else if (count > expected) {
        outcome.status = Status::Surplus;
        outcome.values.clear();
        char message[200];
        std::snprintf(message, sizeof message,
                      "Error: expected to read %d * %d = %d numbers, read %d instead", int(dims), int(points),
                      int(expected), int(count));
        outcome.message = message;
    } else {
        outcome.dims = dims;
        outcome.points = points;
    }
    return outcome;
}

bool SameValues(const std::vector<float>& product, const std::vector<float>& model)
{
    if (product.size() != model.size())
        return false;
    for (std::size_t i = 0; i < product.size(); ++i)
        if (!SameNumber(product[i], model[i]))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FUZZ_CHECK(WriteScratch(data, size));
    if (!IsText())
        return 0; // a binary table has readers (and a fuzz target) of its own
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Blocks of 64 KiB: a fuzz input never reaches their end (a 4 MiB buffer per
    // run would make the target slow); the smallest blocks are compared below.
    const Outcome whole = ReadWith(std::size_t(1) << 16);
    const Outcome model = Model(text);
    FUZZ_CHECK(whole.status == model.status);
    FUZZ_CHECK(whole.dims == model.dims && whole.points == model.points);
    FUZZ_CHECK(SameValues(whole.values, model.values));
    if (model.status == FeatureFileReader::Status::Surplus)
        FUZZ_CHECK(whole.message == model.message);

    // A number longer than a small block cannot be read in one; below that the
    // block size must not matter.
    std::size_t longestRun = 0;
    std::size_t run = 0;
    for (const char c : text) {
        run = IsWhite(static_cast<unsigned char>(c)) || c == ',' ? 0 : run + 1;
        longestRun = std::max(longestRun, run);
    }
    if (longestRun < kSmallBlock / 2) {
        const Outcome small = ReadWith(kSmallBlock);
        FUZZ_CHECK(small.status == whole.status);
        FUZZ_CHECK(small.message == whole.message);
        FUZZ_CHECK(small.dims == whole.dims && small.points == whole.points);
        FUZZ_CHECK(SameValues(small.values, whole.values));
    }
    return 0;
}
