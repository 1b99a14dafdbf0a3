#pragma once

#include <hdf5.h>

#include <string>
#include <vector>

// Writes HDF5 test files with the library's C API, so that tests need no
// Python. Every function opens the file (creating it when asked), writes one
// object and closes it; groups on the way are made as needed.
struct Hdf5Storage {
    bool chunked = false;
    bool deflate = false;
    bool shuffle = false;
    int missingFilter = 0; // an optional filter id this build lacks, 0 for none
    hsize_t chunkRows = 3; // rows a chunk holds (at most the extent)
};

struct Hdf5Files {
    using Storage = Hdf5Storage;

    static hid_t Open(const std::string& file, bool create)
    {
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        return create ? H5Fcreate(file.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT)
                      : H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    }

    // A dataset of the given extents (1 or 2), stored as fileType, written from
    // values of memoryType.
    static bool Write(const std::string& file, bool create, const std::string& path,
                      std::vector<hsize_t> extents, hid_t fileType, hid_t memoryType, const void* values,
                      const Storage& storage = Storage())
    {
        const hid_t f = Open(file, create);
        if (f < 0)
            return false;
        const hid_t space = H5Screate_simple(int(extents.size()), extents.data(), nullptr);
        const hid_t links = H5Pcreate(H5P_LINK_CREATE);
        H5Pset_create_intermediate_group(links, 1);
        const hid_t create_ = H5Pcreate(H5P_DATASET_CREATE);
        if (storage.chunked || storage.deflate || storage.shuffle || storage.missingFilter != 0) {
            std::vector<hsize_t> chunk = extents;
            chunk[0] = chunk[0] > storage.chunkRows ? storage.chunkRows : chunk[0];
            H5Pset_chunk(create_, int(chunk.size()), chunk.data());
            if (storage.shuffle)
                H5Pset_shuffle(create_);
            if (storage.deflate)
                H5Pset_deflate(create_, 6);
            if (storage.missingFilter != 0)
                H5Pset_filter(create_, H5Z_filter_t(storage.missingFilter), H5Z_FLAG_OPTIONAL, 0, nullptr);
        }
        const hid_t set = H5Dcreate2(f, path.c_str(), fileType, space, links, create_, H5P_DEFAULT);
        bool ok = set >= 0;
        if (ok && values != nullptr)
            ok = H5Dwrite(set, memoryType, H5S_ALL, H5S_ALL, H5P_DEFAULT, values) >= 0;
        if (set >= 0)
            H5Dclose(set);
        H5Pclose(create_);
        H5Pclose(links);
        H5Sclose(space);
        H5Fclose(f);
        return ok;
    }

    // A 1-D dataset of fixed-length strings (as pandas writes block0_items).
    static bool WriteStrings(const std::string& file, const std::string& path,
                             const std::vector<std::string>& texts, std::size_t width)
    {
        std::string bytes;
        for (const std::string& text : texts)
            bytes += text + std::string(width - text.size(), '\0');
        const hid_t type = H5Tcopy(H5T_C_S1);
        H5Tset_size(type, width);
        const bool ok = Write(file, false, path, {texts.size()}, type, type, bytes.data());
        H5Tclose(type);
        return ok;
    }

    // A compound dataset of two floats per element.
    static bool WriteCompound(const std::string& file, bool create, const std::string& path)
    {
        struct Pair {
            float x, y;
        };
        const Pair values[2] = {{1, 2}, {3, 4}};
        const hid_t type = H5Tcreate(H5T_COMPOUND, sizeof(Pair));
        H5Tinsert(type, "x", HOFFSET(Pair, x), H5T_NATIVE_FLOAT);
        H5Tinsert(type, "y", HOFFSET(Pair, y), H5T_NATIVE_FLOAT);
        const bool ok = Write(file, create, path, {2}, type, type, values);
        H5Tclose(type);
        return ok;
    }
};
