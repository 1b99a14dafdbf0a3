// The feature file reader on the input as a file, cut into shares at two and
// at three places derived from the input (in headers, inside numbers, between
// CR and LF, past the end): every cut must give the table, the header line and
// the message of the read in one share with the same block size, to the byte,
// and so must the file read through its mapping and read into block buffers.
// Small blocks put many block edges into a small input.
#include "data/FeatureFileReader.h"
#include "data/TableFileKind.h"

#include "FuzzInput.h"

#include <cstring>
#include <vector>

namespace {

struct Outcome {
    FeatureFileReader::Status status = FeatureFileReader::Status::Ok;
    std::string message;
    MessageIcon icon = MessageIcon::None;
    std::string headerLine;
    std::int32_t dims = 0;
    std::int32_t points = 0;
    std::vector<unsigned char> bytes; // the table's floats as stored
};

Outcome ReadWith(const FeatureFileReader::Options& options)
{
    FeatureFileReader reader;
    FeatureTable table;
    FeatureFileReader::Result result = reader.Open(TempPath());
    if (result.Ok())
        result = reader.Read(table, options);
    Outcome outcome;
    outcome.status = result.status;
    outcome.message = result.message;
    outcome.icon = result.icon;
    outcome.headerLine = result.headerLine;
    FUZZ_CHECK(result.Ok() == table.HasData());
    if (result.Ok()) {
        outcome.dims = table.dimCount;
        outcome.points = table.pointCount;
        const auto* first = reinterpret_cast<const unsigned char*>(table.columns.data());
        outcome.bytes.assign(first, first + std::size_t(table.dimCount) * std::size_t(table.pointCount) *
                                                sizeof(float));
    }
    return outcome;
}

void CheckSame(const Outcome& got, const Outcome& want)
{
    FUZZ_CHECK(got.status == want.status);
    FUZZ_CHECK(got.message == want.message);
    FUZZ_CHECK(got.icon == want.icon);
    FUZZ_CHECK(got.headerLine == want.headerLine);
    FUZZ_CHECK(got.dims == want.dims && got.points == want.points);
    FUZZ_CHECK(got.bytes == want.bytes);
}

// FNV-1a of the input: the cut places follow every change of it.
std::uint64_t Hash(const std::uint8_t* data, std::size_t size)
{
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0; // small inputs: the cuts matter, not the length
    FUZZ_CHECK(WriteScratch(data, size));
    if (!IsText())
        return 0; // a binary table has readers (and a fuzz target) of its own

    // Cut places from -1 to size + 1, so that cuts before the data and past
    // the end are tried as well; the block of 14 bytes is the smallest that
    // holds the longest number and the byte that ends it.
    std::uint64_t h = Hash(data, size);
    auto place = [&]() {
        const std::int64_t p = std::int64_t(h % (size + 3)) - 1;
        h = h * 6364136223846793005ull + 1442695040888963407ull;
        return p;
    };
    for (const std::size_t block : {std::size_t(14), std::size_t(15), std::size_t(64)}) {
        // A number longer than a block is not a number, so each block size
        // has its own one-share read.
        FeatureFileReader::Options options;
        options.blockSize = block;
        options.memoryLimit = std::int64_t(1) << 30; // the system's figures are not the point here
        options.threads = 1;
        options.mapFile = false;
        const Outcome want = ReadWith(options);
        options.mapFile = true;
        CheckSame(ReadWith(options), want);
        options.threads = 2;
        options.splits = {place(), place()};
        CheckSame(ReadWith(options), want);
        options.threads = 3;
        options.splits = {place(), place(), place()};
        CheckSame(ReadWith(options), want);
        options.mapFile = false;
        CheckSame(ReadWith(options), want);
    }
    return 0;
}
