#pragma once

#include <cstddef>

// Keeps a file that changes under a mapped table from ending the program.
//
// Reading a page of a file mapping that lies past the file's end (the file was
// truncated, or replaced in place by a shorter one, while it is shown) raises
// SIGBUS. Copying the file instead would cost the copy the mapping is there to
// save, so the mapping is guarded: a SIGBUS handler, installed once with
// SA_SIGINFO, looks the faulting address up among the registered mappings and
// maps anonymous zero pages over the rest of that mapping from the faulting
// page on (MAP_FIXED, one call however many pages are gone). The read is then
// retried and sees zeros, as does every later read past that point, and the
// mapping is marked changed. A SIGBUS at any other address, or one sent by
// kill or raise, goes to the handler that was there before (or ends the
// program as it would have without this one).
//
// The registry is a fixed array of slots holding atomics, so that the handler
// takes no lock and allocates nothing; mmap itself is a plain system call.
class MappingGuard {
public:
    // Mappings that can be guarded at once.
    static constexpr int kSlots = 256;

    // Guards [start, start + length) (start page-aligned) and installs the
    // handler on first use. Returns the slot, or -1 when every slot is taken or
    // the handler cannot be installed (the caller then maps nothing).
    static int Register(const void* start, std::size_t length);
    // Stops guarding a slot (before its pages are unmapped); -1 is ignored.
    static void Unregister(int slot);
    // Whether a fault inside the slot's mapping has been met since Register.
    static bool Changed(int slot);
};
