#pragma once

#include <string>
#include <string_view>

// Writes a file so that a failure is never silent and never costs the old
// file: the bytes go to a temporary file in the target's folder, every write
// is checked to its end, the file is flushed to the disk (fsync) and closed,
// and only then renamed over the target. A failure removes the temporary file
// and leaves the target as it was; its message is the system's reason ("No
// space left on device").
//
// Edges:
// - A symbolic link is written through: the link stays, the file it names is
//   replaced (links are followed to their end, also one naming a file still to
//   be made).
// - A replaced file keeps its permission bits (and, where allowed, its owner);
//   a new file gets 0666 less the umask.
// - A target that exists and is not a regular file (a device such as /dev/null
//   or /dev/full, a FIFO) is written in place, never renamed over. A FIFO
//   nobody reads fails at once ("No such device or address") instead of
//   waiting. A folder fails ("Is a directory").
// - A regular file whose folder may not be written but which itself may is
//   written in place: overwritten from its start and cut to the new length
//   only at Commit, so a new text no longer than the old needs no new space.
//   A failure there can leave the file partly overwritten; there is no other
//   way to write it.
//
// - Writers that write a file in place for a long time (a movie being
//   recorded) hold an exclusive advisory lock (flock) on it. A writer begun
//   with Lock::WaitForWriters (another movie) waits for that lock on the file
//   it replaces before renaming over it, and holds a regular file it writes in
//   place under it from Begin to Commit, so that no two movies' bytes ever mix
//   in one file. Other files (tables, pictures, settings) never wait: a lock
//   some other program holds on them must not stop a save.
//
// Use: Begin, any number of Write, then Commit; an object destroyed (or
// Cancel-led) before Commit removes its temporary file. A writer that writes
// the file by other means (the movie writer, which seeks back to complete its
// headers) writes on Descriptor() from offset 0, leaves the offset at the end
// of what it wrote, and then calls Commit, which cuts an in-place file there,
// syncs and renames what it wrote.
class SafeFileWriter {
public:
    enum class Mode {
        Replace, // a temporary file renamed over the target at Commit
        InPlace, // the target itself (a device, a FIFO, a file in a locked folder)
    };

    SafeFileWriter() = default;
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Opens the file the bytes go to; false with Error() set when it cannot.
    // A writer that was begun before is cancelled first.
    enum class Lock { None, WaitForWriters };
    bool Begin(const std::string& path, Lock lock = Lock::None);
    // Writes all of bytes; false (and every later call false) on a failure.
    bool Write(std::string_view bytes);
    // Flushes, syncs, closes and renames (or, in place, cuts the file to what
    // was written); false with Error() set on any failure, the temporary file
    // then removed. After Commit the writer is idle.
    bool Commit();
    // Drops what was written: removes the temporary file. Harmless when idle.
    void Cancel();

    // The system's reason for the last failure; empty after a success.
    const std::string& Error() const { return m_error; }
    Mode WriteMode() const { return m_mode; }
    // The file being written: the temporary file, or the target in place.
    const std::string& WritePath() const { return m_writePath; }
    // The open file descriptor of WritePath(); -1 when idle.
    int Descriptor() const { return m_fd; }
    // The file Commit replaces: the target with its links followed.
    const std::string& TargetPath() const { return m_target; }

    // Begin, Write and Commit in one; error gets the reason on a failure.
    static bool WriteFile(const std::string& path, std::string_view bytes, std::string& error);

private:
    bool Fail(int error);
    bool BeginInPlace(int extraFlags);
    Lock m_lock = Lock::None;

    int m_fd = -1;
    Mode m_mode = Mode::Replace;
    std::string m_target;
    std::string m_writePath;
    std::string m_error;
};
