#pragma once

#include "data/TableFileKind.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

// One scratch file for the whole run of a target (in /tmp, removed at exit): a
// file per input would spend the run in the file system.
inline const std::string& TempPath()
{
    static const std::string path = [] {
        char name[] = "/tmp/kordane-fuzz-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0)
            ::close(fd);
        std::atexit([] { std::remove(TempPath().c_str()); });
        return std::string(name);
    }();
    return path;
}

// The input as the whole content of the scratch file; false when it could not
// be written.
inline bool WriteScratch(const std::uint8_t* data, std::size_t size)
{
    FILE* file = std::fopen(TempPath().c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// Whether the scratch file holds what the feature file reader reads as text
// (TableFileKind), not a binary table.
inline bool IsText()
{
    const int fd = ::open(TempPath().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool text = TableFileKind::Of(fd) == TableFileKind::Kind::Text;
    ::close(fd);
    return text;
}

// Takes typed values off the front of a fuzz input; past its end everything is 0.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    template <typename T> T Take()
    {
        T value{};
        const std::size_t n = std::min(sizeof(T), m_size - m_pos);
        std::memcpy(&value, m_data + m_pos, n);
        m_pos += n;
        return value;
    }
    // An integer in lo..hi.
    std::int64_t Range(std::int64_t lo, std::int64_t hi)
    {
        const std::uint64_t span = std::uint64_t(hi - lo) + 1;
        const std::uint64_t v = Take<std::uint64_t>();
        return span == 0 ? std::int64_t(v) : lo + std::int64_t(v % span);
    }
    std::string_view Rest()
    {
        const std::string_view rest(reinterpret_cast<const char*>(m_data + m_pos), m_size - m_pos);
        m_pos = m_size;
        return rest;
    }
    bool Empty() const { return m_pos >= m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// A broken property: say which and stop, so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition);            \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)
