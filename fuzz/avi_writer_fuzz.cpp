// The AVI writer with small limits (RIFF chunks of a few kilobytes, a small
// super index, a disk that fills up): whatever frames are written and wherever
// a write fails, the closed file parses back as whole RIFF chunks that hold
// exactly the frames that were accepted, byte for byte, in order.
#include "movie/AviWriter.h"

#include "FuzzInput.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Le32(const Bytes& b, std::uint64_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

std::string FourCC(const Bytes& b, std::uint64_t at)
{
    return std::string(reinterpret_cast<const char*>(b.data() + at), 4);
}

// Walks chunks in [begin, end): each must lie whole inside. Frames of 'movi'
// lists are collected.
void Walk(const Bytes& file, std::uint64_t begin, std::uint64_t end, bool inMovi, std::vector<Bytes>& frames)
{
    std::uint64_t pos = begin;
    while (pos < end) {
        FUZZ_CHECK(end - pos >= 8);
        const std::string id = FourCC(file, pos);
        const std::uint64_t size = Le32(file, pos + 4);
        const std::uint64_t next = pos + 8 + size + (size % 2);
        FUZZ_CHECK(pos + 8 + size <= end);
        if (id == "LIST") {
            FUZZ_CHECK(size >= 4);
            Walk(file, pos + 12, pos + 8 + size, FourCC(file, pos + 8) == "movi", frames);
        } else if (inMovi && id == "00db") {
            frames.emplace_back(file.begin() + std::ptrdiff_t(pos + 8),
                                file.begin() + std::ptrdiff_t(pos + 8 + size));
        }
        pos = std::min(next, end);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    AviWriterLimits limits;
    limits.riffBytes = std::uint64_t(in.Range(512, 16384));
    limits.superIndexEntries = int(in.Range(1, 6));
    if (in.Take<std::uint8_t>() & 1)
        limits.diskBytes = std::uint64_t(in.Range(0, 40000));

    AviVideoStreamHeader stream;
    stream.rate = std::uint32_t(in.Range(1, 60));
    stream.width = std::int32_t(in.Range(1, 64));
    stream.height = std::int32_t(in.Range(1, 64));
    stream.suggestedBufferSize = std::uint32_t(stream.width * stream.height);
    stream.format.assign(40 + 4 * std::size_t(in.Range(0, 256)), 0);
    stream.chunkId = 0x62643030; // "00db"

    std::vector<Bytes> accepted;
    bool closed = false;
    {
        AviWriter writer(limits);
        FUZZ_CHECK(writer.Open(TempPath()));
        writer.SetStream(stream);
        const int frames = int(in.Range(0, 24));
        for (int i = 0; i < frames; ++i) {
            Bytes frame(std::size_t(in.Range(0, 3000)));
            const std::uint8_t fill = in.Take<std::uint8_t>();
            for (std::size_t k = 0; k < frame.size(); ++k)
                frame[k] = std::uint8_t(fill + k);
            if (writer.WriteFrame(frame.data(), frame.size(), in.Take<std::uint8_t>() & 1))
                accepted.push_back(frame);
            else
                FUZZ_CHECK(writer.Failed());
        }
        FUZZ_CHECK(writer.FramesWritten() == accepted.size());
        closed = writer.Close();
    }

    std::ifstream stream_(TempPath(), std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(stream_)), std::istreambuf_iterator<char>());
    if (file.empty()) {
        FUZZ_CHECK(accepted.empty() || !closed); // an empty file holds no frames
        return 0;
    }
    FUZZ_CHECK(file.size() <= limits.diskBytes);
    std::vector<Bytes> frames;
    std::uint64_t pos = 0;
    bool first = true;
    while (pos < file.size()) {
        FUZZ_CHECK(file.size() - pos >= 12);
        FUZZ_CHECK(FourCC(file, pos) == "RIFF");
        FUZZ_CHECK(FourCC(file, pos + 8) == (first ? "AVI " : "AVIX"));
        const std::uint64_t size = Le32(file, pos + 4);
        FUZZ_CHECK(size >= 4);
        FUZZ_CHECK(pos + 8 + size <= file.size());
        Walk(file, pos + 12, pos + 8 + size, false, frames);
        pos += 8 + size + (size % 2);
        first = false;
    }
    FUZZ_CHECK(pos == file.size());
    // A full disk at Close can leave room for the indexes only by dropping the
    // last frames; Close then says so, and the file holds the first ones.
    FUZZ_CHECK(frames.size() <= accepted.size());
    FUZZ_CHECK(std::equal(frames.begin(), frames.end(), accepted.begin()));
    if (closed)
        FUZZ_CHECK(frames == accepted);
    return 0;
}
