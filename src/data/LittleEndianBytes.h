#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Bytes in little-endian order, whatever the host's: a block built value by
// value (file headers, index chunks, bitmap headers), and single values put
// into or read from a place in memory. Every file and clipboard format the
// program writes (AVI, BMP, the DIB block) is little-endian.
class LittleEndianBytes {
public:
    void Reserve(std::size_t size) { m_bytes.reserve(size); }
    void U8(std::uint8_t v) { m_bytes.push_back(v); }
    void U16(std::uint16_t v);
    void U32(std::uint32_t v);
    void U64(std::uint64_t v);
    void FourCC(const char* code); // its four characters as they stand
    void Zeros(std::size_t count);
    void Raw(const std::uint8_t* data, std::size_t size);
    void Raw(const std::vector<std::uint8_t>& data) { Raw(data.data(), data.size()); }
    // Overwrites the 4 bytes at offset at, which must lie inside the block.
    void PatchU32(std::size_t at, std::uint32_t v) { Put32(m_bytes.data() + at, v); }

    std::size_t Size() const { return m_bytes.size(); }
    const std::vector<std::uint8_t>& Data() const { return m_bytes; }
    // Hands the block over; the builder is empty afterwards.
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

    static void Put32(std::uint8_t* p, std::uint32_t v);
    static std::uint16_t Get16(const std::uint8_t* p);
    static std::uint32_t Get32(const std::uint8_t* p);

private:
    std::vector<std::uint8_t> m_bytes;
};
