#include "data/SafeFileWriter.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Links followed before giving up, as the kernel does (ELOOP).
constexpr int kMaxLinks = 40;
// The longest part of the target's name kept in the temporary file's name, so
// that the name with its prefix and suffix stays within NAME_MAX.
constexpr std::size_t kMaxNameKept = 200;

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// path with its symbolic links followed to the file they name, which need not
// exist; 0 or the errno of the failure.
int FollowLinks(std::string& path)
{
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return 0;
        if (hops == kMaxLinks)
            return ELOOP;
        std::vector<char> text(PATH_MAX + 1);
        const ssize_t n = ::readlink(path.c_str(), text.data(), text.size() - 1);
        if (n < 0)
            return errno;
        const std::string link(text.data(), std::size_t(n));
        path = !link.empty() && link[0] == '/' ? link : FolderOf(path) + "/" + link;
    }
}

// The process's file creation mask, read without changing it (umask() can
// only be read by setting it, which would race with other threads).
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return mode_t(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
    }
    return 022;
}

// Waits for an exclusive advisory lock on fd; 0 or the errno of the failure.
int LockExclusive(int fd)
{
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// An open descriptor of the regular file path names, held under an exclusive
// lock, so that a writer writing it in place under that lock (a movie being
// recorded) is waited for before the file is replaced; -1 when there is no
// such file or it cannot be opened (nothing to wait for then). A file renamed
// over the name while waiting is opened and waited for in its turn.
int LockNamedFile(const std::string& path)
{
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return -1;
        struct stat locked {
        }, named{};
        if (::fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode) || LockExclusive(fd) != 0) {
            ::close(fd);
            return -1;
        }
        if (::stat(path.c_str(), &named) == 0 && named.st_dev == locked.st_dev &&
            named.st_ino == locked.st_ino)
            return fd;
        ::close(fd);
    }
}

int CloseChecked(int fd)
{
    // Linux closes the descriptor even when close reports an error; no retry.
    return ::close(fd) == 0 ? 0 : errno;
}

} // namespace

SafeFileWriter::~SafeFileWriter()
{
    Cancel();
}

bool SafeFileWriter::Fail(int error)
{
    m_error = std::strerror(error != 0 ? error : EIO);
    Cancel();
    return false;
}

bool SafeFileWriter::BeginInPlace(int extraFlags)
{
    m_mode = Mode::InPlace;
    m_writePath = m_target;
    // Non-blocking only for the open: a FIFO without a reader then fails at
    // once instead of waiting for one that may never come.
    m_fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extraFlags);
    if (m_fd < 0)
        return Fail(errno);
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return Fail(errno);
    // A regular file written in place is held under the lock a movie being
    // recorded into it holds, so that their bytes never mix.
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return Fail(errno);
    if (S_ISREG(st.st_mode) && m_lock == Lock::WaitForWriters) {
        if (const int error = LockExclusive(m_fd); error != 0)
            return Fail(error);
    }
    return true;
}

bool SafeFileWriter::Begin(const std::string& path, Lock lock)
{
    Cancel();
    m_error.clear();
    m_lock = lock;
    m_mode = Mode::Replace;
    m_target = path;
    m_writePath.clear();
    if (path.empty())
        return Fail(ENOENT);
    if (const int error = FollowLinks(m_target); error != 0)
        return Fail(error);

    struct stat existing {};
    const bool exists = ::stat(m_target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return Fail(EISDIR);
    if (exists && !S_ISREG(existing.st_mode))
        return BeginInPlace(0);

    std::string name = NameOf(m_target);
    if (name.size() > kMaxNameKept)
        name.resize(kMaxNameKept);
    std::string folder = FolderOf(m_target);
    m_writePath = (folder == "/" ? "" : folder) + "/." + name + ".XXXXXX";
    m_fd = ::mkostemp(m_writePath.data(), O_CLOEXEC);
    if (m_fd < 0) {
        const int error = errno;
        m_writePath.clear();
        // A folder that may not be written holding a file that may: the file
        // is all that can be written.
        if (exists && (error == EACCES || error == EPERM) && ::access(m_target.c_str(), W_OK) == 0)
            return BeginInPlace(0);
        return Fail(error);
    }
    const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())) {
        // Keeping the owner is a courtesy only the superuser can always pay.
        static_cast<void>(::fchown(m_fd, existing.st_uid, existing.st_gid));
    }
    if (::fchmod(m_fd, mode) != 0)
        return Fail(errno);
    return true;
}

bool SafeFileWriter::Write(std::string_view bytes)
{
    if (m_fd < 0) {
        if (m_error.empty())
            m_error = std::strerror(EBADF);
        return false;
    }
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(errno);
        if (n == 0)
            return Fail(ENOSPC); // a write that takes nothing makes no progress
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

bool SafeFileWriter::Commit()
{
    if (m_fd < 0) {
        if (m_error.empty())
            m_error = std::strerror(EBADF);
        return false;
    }
    struct stat written {};
    if (::fstat(m_fd, &written) != 0)
        return Fail(errno);
    const bool regular = S_ISREG(written.st_mode);
    if (regular && m_mode == Mode::InPlace) {
        // Cut where the writing ended: Write's own offset, or where a writer
        // that used Descriptor() left it.
        const off_t end = ::lseek(m_fd, 0, SEEK_CUR);
        if (end < 0 || ::ftruncate(m_fd, end) != 0)
            return Fail(errno);
    }
    // Devices and FIFOs need no sync; some refuse it (EINVAL).
    if (regular && ::fsync(m_fd) != 0)
        return Fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (const int error = CloseChecked(fd); error != 0)
        return Fail(error);
    if (m_mode == Mode::InPlace) {
        m_writePath.clear();
        return true;
    }
    // A movie being recorded into the target in place holds its lock until it
    // is complete: it is waited for, and then replaced whole.
    const int held = m_lock == Lock::WaitForWriters ? LockNamedFile(m_target) : -1;
    const int renamed = ::rename(m_writePath.c_str(), m_target.c_str()) == 0 ? 0 : errno;
    if (held >= 0)
        ::close(held);
    if (renamed != 0)
        return Fail(renamed);
    m_writePath.clear();
    // Make the rename itself durable; the file is complete either way, so a
    // folder that cannot be synced is no failure.
    const int folder = ::open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void SafeFileWriter::Cancel()
{
    if (m_fd >= 0)
        ::close(m_fd); // what was written is dropped, so its errors do not matter
    m_fd = -1;
    if (m_mode == Mode::Replace && !m_writePath.empty())
        ::unlink(m_writePath.c_str());
    m_writePath.clear();
}

bool SafeFileWriter::WriteFile(const std::string& path, std::string_view bytes, std::string& error)
{
    SafeFileWriter writer;
    if (writer.Begin(path) && writer.Write(bytes) && writer.Commit())
        return true;
    error = writer.Error();
    return false;
}
