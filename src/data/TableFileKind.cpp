#include "data/TableFileKind.h"
#include "data/PositionalRead.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads up to size bytes at offset; how many the file gave (none after an error).
std::size_t ReadUpTo(int fd, char* to, std::size_t size, std::int64_t offset)
{
    const std::int64_t got = ReadFully(fd, to, size, offset);
    return got > 0 ? std::size_t(got) : 0;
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
