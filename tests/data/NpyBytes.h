#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Writes NumPy array files byte by byte, as numpy.save lays them out, so that
// tests need no Python: the magic, the version, the header length, the header
// dictionary padded with blanks to a multiple of 64 and ended by a line feed,
// then the values.
struct NpyBytes {
    // The file of the given header dictionary text and value bytes.
    static std::string File(const std::string& dict, const std::string& values, int major = 1)
    {
        const std::size_t preamble = major == 1 ? 10 : 12;
        std::string header = dict;
        while ((preamble + header.size() + 1) % 64 != 0)
            header += ' ';
        header += '\n';
        std::string out("\x93NUMPY", 6);
        out += char(major);
        out += char(0);
        const std::size_t length = header.size();
        out += char(length & 0xFF);
        out += char((length >> 8) & 0xFF);
        if (major != 1) {
            out += char((length >> 16) & 0xFF);
            out += char((length >> 24) & 0xFF);
        }
        return out + header + values;
    }

    static std::string Dict(const std::string& descr, bool fortran, const std::string& shape)
    {
        return "{'descr': '" + descr + "', 'fortran_order': " + (fortran ? "True" : "False") +
               ", 'shape': " + shape + ", }";
    }

    // The bytes of values stored as T, big- or little-endian.
    template <typename T> static std::string Values(const std::vector<T>& values, bool bigEndian = false)
    {
        std::string out;
        for (const T value : values) {
            char bytes[sizeof(T)];
            std::memcpy(bytes, &value, sizeof(T));
            if (bigEndian != (std::endian::native == std::endian::big)) {
                for (std::size_t i = 0; i < sizeof(T) / 2; ++i)
                    std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
            }
            out.append(bytes, sizeof(T));
        }
        return out;
    }
};
