#include "batch/CInfoCommand.h"

#include "data/FeatureFileReader.h"
#include "data/FeatureTable.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string_view>

namespace {

// The smallest and the largest value of a column, exactly as one scan from the
// front keeping the first of equal values gives them, in eight lanes that the
// compiler turns into vector instructions. The reader admits no NaN or
// infinity, so plain comparisons find the ends; equal floats are the same
// float except for the two zeros, whose sign the first one met decides.
void ColumnRange(std::span<const float> column, float& lo, float& hi)
{
    constexpr std::size_t kLanes = 8;
    const float* v = column.data();
    const std::size_t n = column.size();
    float los[kLanes], his[kLanes];
    std::fill_n(los, kLanes, v[0]);
    std::fill_n(his, kLanes, v[0]);
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        for (std::size_t k = 0; k < kLanes; ++k) {
            los[k] = v[i + k] < los[k] ? v[i + k] : los[k];
            his[k] = v[i + k] > his[k] ? v[i + k] : his[k];
        }
    }
    for (; i < n; ++i) {
        los[0] = v[i] < los[0] ? v[i] : los[0];
        his[0] = v[i] > his[0] ? v[i] : his[0];
    }
    lo = los[0];
    hi = his[0];
    for (std::size_t k = 1; k < kLanes; ++k) {
        lo = los[k] < lo ? los[k] : lo;
        hi = his[k] > hi ? his[k] : hi;
    }
    auto firstZero = [&] { return *std::find_if(v, v + n, [](float x) { return x == 0.0f; }); };
    if (lo == 0.0f)
        lo = firstZero();
    if (hi == 0.0f)
        hi = firstZero();
}

// Collects lines in a fixed buffer and hands it to the stream when full.
class InfoWriter {
public:
    explicit InfoWriter(std::ostream& out) : m_out(out) {}

    // "LABEL VALUE"
    void Line(std::string_view label, std::int64_t value)
    {
        Reserve();
        Text(label);
        Number(value);
        Text("\n");
    }

    // "dim K min MIN max MAX", each float in the shortest text that reads back the same.
    void Range(std::int64_t k, float lo, float hi)
    {
        Reserve();
        Text("dim ");
        Number(k);
        Text(" min ");
        Number(lo);
        Text(" max ");
        Number(hi);
        Text("\n");
    }

    void Flush()
    {
        m_out.write(m_text, std::streamsize(m_used));
        m_used = 0;
    }

private:
    // Room for the longest line: labels, a 64-bit count and two floats.
    static constexpr std::size_t kLongestLine = 128;

    void Reserve()
    {
        if (sizeof m_text - m_used < kLongestLine)
            Flush();
    }
    void Text(std::string_view text)
    {
        if (text.size() > sizeof m_text - m_used)
            return; // cannot happen after Reserve
        std::memcpy(m_text + m_used, text.data(), text.size());
        m_used += text.size();
    }
    template <typename T> void Number(T value)
    {
        // Reserve left room for the longest text of any number.
        const std::to_chars_result r = std::to_chars(m_text + m_used, m_text + sizeof m_text, value);
        if (r.ec == std::errc())
            m_used = std::size_t(r.ptr - m_text);
    }

    std::ostream& m_out;
    char m_text[1 << 16];
    std::size_t m_used = 0;
};

} // namespace

int CInfoCommand::Run(int argc, char** argv)
{
    return Run(argc, argv, std::cout, std::cerr);
}

int CInfoCommand::Run(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    if (argc != 3) {
        err << "usage: kordane --info FILE\n";
        return 2;
    }
    FeatureTable table;
    const FeatureFileReader::Result result = FeatureFileReader::ReadFile(argv[2], table);
    if (!result.Ok()) {
        err << "kordane: " << argv[2] << ": " << result.message << '\n';
        return 1;
    }

    // Lines go out as they are made, through one small buffer, so that a table
    // of millions of dimensions costs no more text in memory than a short one.
    InfoWriter writer(out);
    writer.Line("points ", std::int64_t(table.pointCount));
    writer.Line("dimensions ", std::int64_t(table.dimCount));
    for (std::size_t d = 0; d < table.columns.size(); ++d) {
        float lo = 0.0f;
        float hi = 0.0f;
        ColumnRange(table.columns[d], lo, hi);
        writer.Range(std::int64_t(d + 1), lo, hi);
    }
    writer.Flush();
    out.flush();
    return out ? 0 : 1;
}
