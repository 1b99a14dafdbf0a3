#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include <cstdio>
#include <cstdlib>
#include <sys/mount.h>
#include <unistd.h>

// A small memory file system (tmpfs) mounted on a fresh folder, so that a
// test can fill a disk for real and see the system's own "No space left on
// device". Mounting needs the superuser (or a mount namespace); where it is
// not allowed, Mounted() is false and the test skips. Unmounted and removed
// when the object goes.
class SmallDisk {
public:
    explicit SmallDisk(std::size_t bytes)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kordane-disk-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        m_path = pattern;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
        m_mounted = ::mount("tmpfs", m_path.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }

    // Fills what is left with a file "filler", so that the next byte written
    // anywhere on the disk fails.
    void Fill() const
    {
        std::FILE* filler = std::fopen((m_path / "filler").c_str(), "wb");
        if (filler == nullptr)
            return;
        std::setvbuf(filler, nullptr, _IONBF, 0);
        const std::string block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
        }
        while (std::fwrite("f", 1, 1, filler) == 1) {
        }
        std::fclose(filler);
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
    bool m_mounted = false;
};
