#include "data/Hdf5Library.h"

#include <dlfcn.h>

namespace {

struct Loaded {
    Hdf5Library library;
    bool ok = false;
    std::string why;
};

Loaded LoadOnce()
{
    Loaded loaded;
    // Local: the library's names stay out of the program's own namespace.
    void* handle = ::dlopen(KORDANE_HDF5_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = ::dlerror();
        loaded.why = error != nullptr ? error : KORDANE_HDF5_LIBRARY ": cannot be loaded";
        return loaded;
    }
    std::string missing;
    // A variable is looked for among the program's own names first: a
    // program linked with the library (the tests that write HDF5 files) holds
    // the library's variables in copies of its own, which the library then
    // uses instead of the originals.
    auto find = [&](const char* name, bool variable) {
        void* address = variable ? ::dlsym(RTLD_DEFAULT, name) : nullptr;
        if (address == nullptr)
            address = ::dlsym(handle, name);
        if (address == nullptr && missing.empty())
            missing = name;
        return address;
    };
#define KORDANE_HDF5_FUNCTION(name)                                                                          \
    loaded.library.name = reinterpret_cast<decltype(loaded.library.name)>(find(#name, false));
#define KORDANE_HDF5_VARIABLE(name)                                                                          \
    loaded.library.name = reinterpret_cast<decltype(loaded.library.name)>(find(#name, true));
    KORDANE_HDF5_FUNCTIONS(KORDANE_HDF5_FUNCTION)
    KORDANE_HDF5_VARIABLES(KORDANE_HDF5_VARIABLE)
#undef KORDANE_HDF5_FUNCTION
#undef KORDANE_HDF5_VARIABLE
    if (!missing.empty()) {
        loaded.why = std::string(KORDANE_HDF5_LIBRARY) + ": no " + missing;
        ::dlclose(handle);
        loaded.library = Hdf5Library{};
        return loaded;
    }
    loaded.ok = true; // kept for the life of the process
    return loaded;
}

const Loaded& TheLibrary()
{
    static const Loaded loaded = LoadOnce();
    return loaded;
}

} // namespace

bool Hdf5Library::Load(std::string* why)
{
    const Loaded& loaded = TheLibrary();
    if (!loaded.ok && why != nullptr)
        *why = loaded.why;
    return loaded.ok;
}

const Hdf5Library& Hdf5Library::Get()
{
    return TheLibrary().library;
}
