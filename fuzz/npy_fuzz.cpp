// The NumPy header parser and reader on the input as a file. A header taken
// must describe what can be read (1 or 2 dimensions, a known item size, its
// values starting right after it); a read must either give a table of exactly
// the shape whose values fill the rest of the file, or hold nothing and say
// why. The memory limit is small, so that a lying shape cannot make the
// target allocate what the file does not hold.
#include "data/FeatureFileReader.h"
#include "data/NpyReader.h"

#include "FuzzInput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    NpyReader::Header header;
    std::string reason;
    const bool parsed = NpyReader::ParseHeader(bytes, header, reason);
    if (parsed) {
        FUZZ_CHECK(reason.empty());
        FUZZ_CHECK(header.major >= 1 && header.major <= 3);
        FUZZ_CHECK(header.rank == 1 || header.rank == 2);
        FUZZ_CHECK(header.rank == 2 || header.dims == 1);
        FUZZ_CHECK(header.itemSize == 1 || header.itemSize == 2 || header.itemSize == 4 ||
                   header.itemSize == 8);
        FUZZ_CHECK(header.points >= 0 && header.dims >= 0);
        FUZZ_CHECK(header.dataOffset >= 10 && std::size_t(header.dataOffset) <= size);
    } else {
        FUZZ_CHECK(!reason.empty());
    }

    FUZZ_CHECK(WriteScratch(data, size));
    const int fd = ::open(TempPath().c_str(), O_RDONLY | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    FeatureFileReader::Options options;
    options.memoryLimit = std::int64_t(1) << 20;
    FeatureTable table;
    const FeatureFileReader::Result result = NpyReader::Read(fd, table, options);
    ::close(fd);
    if (result.Ok()) {
        FUZZ_CHECK(parsed);
        FUZZ_CHECK(table.HasData());
        FUZZ_CHECK(std::int64_t(table.columns.size()) == header.dims);
        FUZZ_CHECK(std::int64_t(table.columns.PointCount()) == header.points);
        FUZZ_CHECK(header.dataOffset + header.points * header.dims * header.itemSize == std::int64_t(size));
        for (const auto& column : table.columns)
            for (const float value : column)
                FUZZ_CHECK(std::isfinite(value));
    } else {
        FUZZ_CHECK(!table.HasData());
        FUZZ_CHECK(!result.message.empty());
        FUZZ_CHECK(result.status != FeatureFileReader::Status::Cancelled);
    }
    return 0;
}
