#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// A read-only mapping of part of an open file, guarded by MappingGuard: a
// file cut short or replaced under it reads as zeros from the lost page on
// instead of ending the program, and Changed() tells so. Unmapped when the
// last owner lets go; the file may be closed as soon as it is mapped.
class FileMapping {
public:
    // What is mapped: the file a table was read from, or memory a reader
    // filled and handed over as a file (a memfd), which nothing else can change.
    enum class Source { File, Memory };

    // Maps bytes [offset, offset + length) of fd. nullptr when the range is
    // empty, lies past the file's end, or cannot be mapped or guarded. With a
    // margin, at least that many bytes before and after the range can be read
    // as well (zeros where the file has none there), so that code reading a
    // few bytes around the text, such as NumberScanner, needs no copy of it.
    static std::shared_ptr<const FileMapping> Map(int fd, std::int64_t offset, std::int64_t length,
                                                  Source source = Source::File, std::size_t margin = 0);

    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    // The byte at the offset asked for.
    const unsigned char* Bytes() const { return m_bytes; }
    std::int64_t Length() const { return m_length; }
    Source From() const { return m_source; }
    // Whether a read met a page the file no longer holds (it then read zeros).
    bool Changed() const;
    // Makes the pages of [at, at + bytes) present in one call, instead of one
    // fault per few pages on first touch (a large share of reading a mapped
    // table). Nothing happens where the system cannot; reads still fault them in.
    void Populate(const void* at, std::size_t bytes) const;
    // Lets go of the pages wholly inside [at, at + bytes), which leave the
    // process's resident memory (the file's stay in the page cache) and are
    // mapped again when next read: a file read once in order then adds only
    // the pages at hand to the process's size, not all of its bytes.
    void Release(const void* at, std::size_t bytes) const;

private:
    FileMapping() = default;

    void* m_base = nullptr; // the page-aligned start of the mapping, margin included
    std::size_t m_size = 0;
    const unsigned char* m_bytes = nullptr;
    std::int64_t m_length = 0;
    int m_slot = -1;
    Source m_source = Source::File;
};
