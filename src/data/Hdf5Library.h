#pragma once

#include <hdf5.h>

#include <string>

// The HDF5 library, loaded the first time a file needs it rather than with
// the program: with the dozens of libraries it brings along (network,
// cryptography, compression) it took about 7 ms of every start, viewer and
// batch forms alike, where few files are HDF5 files. The readers use its
// functions and type globals by their usual names (Hdf5Calls.h points those
// names here), so the code reads as plain HDF5.
//
// Load before forking the child that calls into it, so that the child
// finds it loaded and never runs the dynamic loader after a fork.
class Hdf5Library {
public:
    // The functions and variables the readers use; each member is named as
    // the library names it and has its type.
    // clang-format off
#define KORDANE_HDF5_FUNCTIONS(X) \
    X(H5check_version) X(H5open) X(H5Dclose) X(H5Dget_create_plist) X(H5Dget_offset) \
    X(H5Dget_space) X(H5Dget_storage_size) X(H5Dget_type) X(H5Dopen2) X(H5Dread) \
    X(H5Eset_auto2) X(H5Fopen) X(H5Iget_type) X(H5Lexists) X(H5Lvisit) X(H5Oclose) X(H5Oopen) \
    X(H5Pclose) X(H5Pcreate) X(H5Pget_external_count) X(H5Pget_filter2) X(H5Pget_layout) \
    X(H5Pget_nfilters) X(H5Pset_chunk_cache) X(H5Sclose) X(H5Screate_simple) \
    X(H5Sget_simple_extent_dims) X(H5Sget_simple_extent_ndims) X(H5Sselect_hyperslab) \
    X(H5Tclose) X(H5Tequal) X(H5Tget_class) X(H5Tget_sign) X(H5Tget_size) X(H5Tis_variable_str) \
    X(H5Zfilter_avail)
#define KORDANE_HDF5_VARIABLES(X) \
    X(H5P_CLS_DATASET_ACCESS_ID_g) X(H5T_IEEE_F32BE_g) X(H5T_IEEE_F32LE_g) X(H5T_IEEE_F64BE_g) \
    X(H5T_IEEE_F64LE_g) X(H5T_NATIVE_DOUBLE_g) X(H5T_NATIVE_FLOAT_g) X(H5T_NATIVE_LLONG_g) \
    X(H5T_NATIVE_ULLONG_g) X(H5T_STD_I16BE_g) X(H5T_STD_I16LE_g) X(H5T_STD_I32BE_g) \
    X(H5T_STD_I32LE_g) X(H5T_STD_I64BE_g) X(H5T_STD_I64LE_g) X(H5T_STD_I8BE_g) \
    X(H5T_STD_I8LE_g) X(H5T_STD_U16BE_g) X(H5T_STD_U16LE_g) X(H5T_STD_U32BE_g) \
    X(H5T_STD_U32LE_g) X(H5T_STD_U64BE_g) X(H5T_STD_U64LE_g) X(H5T_STD_U8BE_g) \
    X(H5T_STD_U8LE_g)
    // clang-format on

#define KORDANE_HDF5_MEMBER(name) decltype(&::name) name = nullptr;
    KORDANE_HDF5_FUNCTIONS(KORDANE_HDF5_MEMBER)
    KORDANE_HDF5_VARIABLES(KORDANE_HDF5_MEMBER)
#undef KORDANE_HDF5_MEMBER

    // Loads the library, once for the process (later calls give the first
    // answer); false, with why, when it is not installed or lacks a name.
    static bool Load(std::string* why = nullptr);

    // The loaded library; only after Load said true.
    static const Hdf5Library& Get();
};
