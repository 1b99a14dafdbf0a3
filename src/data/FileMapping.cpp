#include "data/FileMapping.h"

#include "data/MappingGuard.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

std::shared_ptr<const FileMapping> FileMapping::Map(int fd, std::int64_t offset, std::int64_t length,
                                                    Source source, std::size_t margin)
{
    struct stat info {};
    if (offset < 0 || length <= 0 || ::fstat(fd, &info) != 0 || offset > info.st_size ||
        length > info.st_size - offset)
        return nullptr;
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pageSize <= 0)
        return nullptr;
    const std::int64_t start = offset / pageSize * pageSize;
    const std::int64_t span = offset - start + length;
    // The margins are whole pages of zeros on either side of the file's pages
    // (the last of which reads as zeros past the file's end).
    const std::uint64_t page = std::uint64_t(pageSize);
    const std::uint64_t marginBytes = (std::uint64_t(margin) + page - 1) / page * page;
    const std::uint64_t filePages = (std::uint64_t(span) + page - 1) / page * page;
    if (marginBytes > std::numeric_limits<std::size_t>::max() / 4 ||
        filePages > std::numeric_limits<std::size_t>::max() - 2 * marginBytes)
        return nullptr;
    std::shared_ptr<FileMapping> mapping(new (std::nothrow) FileMapping());
    if (!mapping)
        return nullptr;
    void* base = nullptr;
    if (marginBytes == 0) {
        base = ::mmap(nullptr, std::size_t(span), PROT_READ, MAP_SHARED, fd, off_t(start));
        if (base == MAP_FAILED)
            return nullptr;
        mapping->m_base = base;
        mapping->m_size = std::size_t(span);
    } else {
        // Address space for the margins and the file, then the file over its middle.
        const std::size_t total = std::size_t(filePages + 2 * marginBytes);
        void* area = ::mmap(nullptr, total, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (area == MAP_FAILED)
            return nullptr;
        mapping->m_base = area;
        mapping->m_size = total;
        base = ::mmap(static_cast<unsigned char*>(area) + marginBytes, std::size_t(span), PROT_READ,
                      MAP_SHARED | MAP_FIXED, fd, off_t(start));
        if (base == MAP_FAILED)
            return nullptr; // the area is unmapped by the destructor
    }
    mapping->m_slot = MappingGuard::Register(base, std::size_t(span));
    if (mapping->m_slot < 0)
        return nullptr; // unmapped by the destructor
    mapping->m_bytes = static_cast<const unsigned char*>(base) + (offset - start);
    mapping->m_length = length;
    mapping->m_source = source;
    return mapping;
}

FileMapping::~FileMapping()
{
    // Unguarded first: the zero pages a fault may have put in are unmapped with the rest.
    MappingGuard::Unregister(m_slot);
    if (m_base != nullptr)
        ::munmap(m_base, m_size);
}

bool FileMapping::Changed() const
{
    return MappingGuard::Changed(m_slot);
}

void FileMapping::Populate(const void* at, std::size_t bytes) const
{
#ifdef MADV_POPULATE_READ
    static const std::uintptr_t pageSize = std::uintptr_t(std::max(::sysconf(_SC_PAGE_SIZE), 1L));
    const auto begin =
        std::max(reinterpret_cast<std::uintptr_t>(at), reinterpret_cast<std::uintptr_t>(m_base));
    const auto end = std::min(reinterpret_cast<std::uintptr_t>(at) + bytes,
                              reinterpret_cast<std::uintptr_t>(m_base) + m_size);
    if (begin >= end)
        return;
    const std::uintptr_t first = begin / pageSize * pageSize;
    // A failure (an older kernel, pages the file no longer holds) is left to
    // the reads that follow.
    (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_READ);
#else
    (void)at;
    (void)bytes;
#endif
}

void FileMapping::Release(const void* at, std::size_t bytes) const
{
    static const std::uintptr_t pageSize = std::uintptr_t(std::max(::sysconf(_SC_PAGE_SIZE), 1L));
    const auto begin =
        std::max(reinterpret_cast<std::uintptr_t>(at), reinterpret_cast<std::uintptr_t>(m_base));
    const auto end = std::min(reinterpret_cast<std::uintptr_t>(at) + bytes,
                              reinterpret_cast<std::uintptr_t>(m_base) + m_size);
    const std::uintptr_t first = (begin + pageSize - 1) / pageSize * pageSize;
    const std::uintptr_t last = end / pageSize * pageSize;
    // Read-only pages: nothing is lost, a later read maps them again (or the
    // zeros put in for pages the file lost). A failure keeps them mapped.
    if (first < last)
        (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}
