#include "batch/CInfoCommand.h"

#include "data/FeatureFileReader.h"
#include "data/FeatureTable.h"

#include <charconv>
#include <iostream>
#include <string>

namespace {

std::string FloatText(float value)
{
    char text[64];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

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

    std::string text;
    text += "points " + std::to_string(table.pointCount) + '\n';
    text += "dimensions " + std::to_string(table.dimCount) + '\n';
    for (std::size_t d = 0; d < table.columns.size(); ++d) {
        const FeatureTable::Column& column = table.columns[d];
        // The reader admits no NaN or infinity, so plain comparisons find the ends.
        float lo = column.front();
        float hi = column.front();
        for (const float v : column) {
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
        text += "dim " + std::to_string(d + 1) + " min " + FloatText(lo) + " max " + FloatText(hi) + '\n';
    }
    out << text;
    out.flush();
    return out ? 0 : 1;
}
