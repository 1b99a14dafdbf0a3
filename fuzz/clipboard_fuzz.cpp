// The clipboard importer against a model of the paste rules written from their
// description: header lines skipped, D = the numbers of the first data line,
// every number after it counts (other tokens are passed over), the total must
// be at least 4 and a multiple of D; the values land point by point.
#include "data/ClipboardImporter.h"

#include "FuzzInput.h"
#include "NumberModel.h"

#include <vector>

namespace {

using Status = ClipboardImporter::Status;

bool IsWhite(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDataChar(unsigned char c)
{
    return IsWhite(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == ',' || c == 'e' ||
           c == 'E';
}

// The numbers of text's tokens (separators ", \t\n"), in order.
std::vector<float> Numbers(std::string_view text)
{
    std::vector<float> numbers;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t begin = text.find_first_not_of(", \t\n", pos);
        if (begin == std::string_view::npos)
            break;
        std::size_t end = text.find_first_of(", \t\n", begin);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view token = text.substr(begin, end - begin);
        while (!token.empty() && IsWhite(static_cast<unsigned char>(token.front())))
            token.remove_prefix(1);
        const std::size_t length = ModelNumberLength(token);
        float value = 0.0f;
        if (length > 0 && ModelNumberValue(token.substr(0, length), value))
            numbers.push_back(value);
        pos = end;
    }
    return numbers;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // The model. A byte-order mark at the very start belongs to no line.
    std::size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    bool found = false;
    std::string_view headerLine;
    for (;;) {
        const std::size_t lf = text.find('\n', start);
        const std::string_view line = text.substr(start, lf == text.npos ? text.npos : lf - start);
        bool dataLine = true;
        for (const char c : line)
            dataLine = dataLine && IsDataChar(static_cast<unsigned char>(c));
        if (dataLine) {
            found = start < text.size(); // the header lines may have taken all of it
            break;
        }
        headerLine = line;
        if (lf == text.npos)
            break;
        start = lf + 1;
    }
    if (!headerLine.empty() && headerLine.back() == '\r')
        headerLine.remove_suffix(1);
    Status expected = Status::Ok;
    std::vector<float> values;
    std::int64_t dims = 0;
    if (!found) {
        expected = Status::TooFewItems;
    } else {
        const std::size_t lf = text.find('\n', start);
        dims = std::int64_t(Numbers(text.substr(start, lf == text.npos ? text.npos : lf - start)).size());
        values = Numbers(text.substr(start));
        const std::int64_t total = std::int64_t(values.size());
        if (dims == 0)
            expected = Status::NoDimension;
        else if (total < 4)
            expected = Status::TooFewItems;
        else if (total % dims != 0)
            expected = Status::MissingItems;
    }

    FeatureTable table;
    const ClipboardImporter::Result result = ClipboardImporter::Import(text, table);
    FUZZ_CHECK(result.status == expected);
    FUZZ_CHECK(result.Ok() == result.message.empty());
    FUZZ_CHECK(result.Ok() == table.HasData());
    if (expected == Status::MissingItems) {
        char message[200];
        std::snprintf(message, sizeof message,
                      "Missing items. There are %d items in first data line, but %d total items; abandoning",
                      int(dims), int(values.size()));
        FUZZ_CHECK(result.message == message);
    }
    FUZZ_CHECK(result.headerLine == (result.Ok() ? headerLine : std::string_view()));
    if (result.Ok()) {
        FUZZ_CHECK(table.dimCount == dims);
        FUZZ_CHECK(std::int64_t(table.pointCount) * dims == std::int64_t(values.size()));
        std::size_t k = 0;
        for (std::int32_t i = 0; i < table.pointCount; ++i)
            for (std::int32_t d = 0; d < table.dimCount; ++d)
                FUZZ_CHECK(SameNumber(table.columns[std::size_t(d)][std::size_t(i)], values[k++]));
    }
    // CountNumbers agrees with the model over the whole text.
    FUZZ_CHECK(ClipboardImporter::CountNumbers(text, ClipboardImporter::kSeparators) ==
               std::int64_t(Numbers(text).size()));
    return 0;
}
