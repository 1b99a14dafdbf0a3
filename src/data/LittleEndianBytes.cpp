/*
 * Splits and joins integers by shifting, so the bytes come out alike on any host; each wider
 * append calls the next narrower one twice, low half first.
 */
#include "data/LittleEndianBytes.h"

void LittleEndianBytes::U16(std::uint16_t v)
{
    U8(std::uint8_t(v));
    U8(std::uint8_t(v >> 8));
}

void LittleEndianBytes::U32(std::uint32_t v)
{
    // 0x11223344 is appended as 44 33 22 11.
    U16(std::uint16_t(v));
    U16(std::uint16_t(v >> 16));
}

void LittleEndianBytes::U64(std::uint64_t v)
{
    U32(std::uint32_t(v));
    U32(std::uint32_t(v >> 32));
}

void LittleEndianBytes::FourCC(const char* code)
{
    // Reads exactly four characters, so code must have that many; a terminator is not copied.
    m_bytes.insert(m_bytes.end(), code, code + 4);
}

void LittleEndianBytes::Zeros(std::size_t count)
{
    m_bytes.insert(m_bytes.end(), count, 0);
}

void LittleEndianBytes::Raw(const std::uint8_t* data, std::size_t size)
{
    if (size > 0)
        m_bytes.insert(m_bytes.end(), data, data + size);
}

void LittleEndianBytes::Put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

std::uint16_t LittleEndianBytes::Get16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}

std::uint32_t LittleEndianBytes::Get32(const std::uint8_t* p)
{
    // Widened before shifting: as a promoted int, a top byte of 0x80 or more would reach the sign
    // bit.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
