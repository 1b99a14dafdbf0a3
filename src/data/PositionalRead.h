#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

// pread() that retries interrupted calls: the bytes read, 0 at the end of the
// file, or -1 on an error (errno says which).
inline std::int64_t ReadSome(int fd, char* to, std::size_t size, std::int64_t offset)
{
    for (;;) {
        const ssize_t n = ::pread(fd, to, size, off_t(offset));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

// Reads until size bytes are in, the file ends or an error: the count read
// (less than size only at the end of the file), or -1 on an error.
inline std::int64_t ReadFully(int fd, char* to, std::size_t size, std::int64_t offset)
{
    std::size_t done = 0;
    while (done < size) {
        const std::int64_t got = ReadSome(fd, to + done, size - done, offset + std::int64_t(done));
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    return std::int64_t(done);
}
