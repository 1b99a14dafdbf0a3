#include "data/TableFileKind.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads up to size bytes at offset; returns how many the file gave.
std::size_t ReadUpTo(int fd, char* to, std::size_t size, std::int64_t offset)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, to + done, size - done, off_t(offset + std::int64_t(done)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    return done;
}

} // namespace

TableFileKind::Kind TableFileKind::OfBytes(std::string_view leading)
{
    if (leading.substr(0, kNpyMagic.size()) == kNpyMagic)
        return Kind::Npy;
    if (leading.substr(0, kHdf5Signature.size()) == kHdf5Signature)
        return Kind::Hdf5;
    return Kind::Text;
}

TableFileKind::Kind TableFileKind::Of(int fd)
{
    char head[8];
    // A file cut short after the NumPy magic is still NumPy, so that its
    // reader names the damage.
    const Kind kind = OfBytes(std::string_view(head, ReadUpTo(fd, head, sizeof head, 0)));
    if (kind != Kind::Text)
        return kind;
    // HDF5 lets a user block come first; the superblock then starts at the
    // next power of two from 512 on. A text file rarely holds the signature's
    // control bytes, so looking costs a read per doubling only.
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return Kind::Text;
    const std::int64_t size = info.st_size;
    for (std::int64_t offset = 512; offset + std::int64_t(sizeof head) <= size; offset *= 2) {
        if (ReadUpTo(fd, head, sizeof head, offset) == sizeof head &&
            std::memcmp(head, kHdf5Signature.data(), kHdf5Signature.size()) == 0)
            return Kind::Hdf5;
    }
    return Kind::Text;
}

const char* TableFileKind::Name(Kind kind)
{
    switch (kind) {
    case Kind::Npy:
        return "NumPy";
    case Kind::Hdf5:
        return "HDF5";
    case Kind::Text:
        break;
    }
    return "text";
}
