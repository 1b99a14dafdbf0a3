#include "batch/CInfoCommand.h"

#include "batch/CRenderOptions.h"
#include "batch/CommandLineOptions.h"
#include "data/ColumnRange.h"
#include "data/FeatureFileReader.h"
#include "data/FeatureTable.h"
#include "data/QuotedText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>
#include <vector>

namespace {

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
    const int code = Run(argc, argv, std::cout, std::cerr);
    // std::cout writes through stdout; what stdio still holds must reach the
    // output too, or the lines are lost with an exit code of 0.
    errno = 0;
    if (code == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
        std::cerr << "kordane: standard output: " << (errno != 0 ? std::strerror(errno) : "write failed")
                  << '\n';
        return 1;
    }
    return code;
}

int CInfoCommand::Run(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    // FILE and --dataset PATH, in either order.
    CRenderOptions parsed;
    CommandLineOptions::Target target{CommandLineOptions::Form::Info, &parsed, nullptr};
    std::string error;
    const std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
    if (!CommandLineOptions::Parse(args, target, error)) {
        err << error << '\n';
        return CommandLineOptions::kExitBadUsage;
    }
    if (parsed.file.empty()) {
        err << CommandLineOptions::UsageLine(CommandLineOptions::Form::Info) << '\n';
        return CommandLineOptions::kExitBadUsage;
    }
    FeatureTable table;
    FeatureFileReader::Options options;
    options.dataset = parsed.dataset;
    const FeatureFileReader::Result result = FeatureFileReader::ReadFile(parsed.file, table, options);
    if (!result.Ok()) {
        err << "kordane: " << QuotedText::Name(parsed.file) << ": " << result.message << '\n';
        return 1;
    }

    // Lines go out as they are made, through one small buffer, so that a table
    // of millions of dimensions costs no more text in memory than a short one.
    // A failed write leaves its reason in errno (ENOSPC, EPIPE...).
    errno = 0;
    InfoWriter writer(out);
    writer.Line("points ", std::int64_t(table.pointCount));
    writer.Line("dimensions ", std::int64_t(table.dimCount));
    for (std::size_t d = 0; d < table.columns.size(); ++d) {
        const ColumnRange range = ColumnRange::Of(table.Column(d));
        writer.Range(std::int64_t(d + 1), range.min, range.max);
    }
    writer.Flush();
    out.flush();
    if (!out) {
        err << "kordane: standard output: " << (errno != 0 ? std::strerror(errno) : "write failed") << '\n';
        return 1;
    }
    return 0;
}
