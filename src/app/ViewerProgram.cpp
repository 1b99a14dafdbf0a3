#include "app/ViewerProgram.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include <unistd.h>

std::vector<std::filesystem::path> ViewerProgram::Places(const std::filesystem::path& self)
{
    const std::filesystem::path folder = self.parent_path();
    return {folder / kName, folder.parent_path() / "libexec" / "kordane" / kName};
}

std::filesystem::path ViewerProgram::Command(const std::filesystem::path& viewer)
{
    const std::filesystem::path folder = viewer.parent_path();
    for (const std::filesystem::path& command :
         {folder / "kordane", folder.parent_path().parent_path() / "bin" / "kordane"}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(command, ec) && ::access(command.c_str(), X_OK) == 0)
            return command;
    }
    return viewer;
}

int ViewerProgram::Exec(char** argv)
{
    // The command's own file, wherever it was started from (never the
    // current folder or the search path: what runs is what was installed).
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        std::fprintf(stderr, "kordane: cannot find the viewer program: /proc/self/exe: %s\n",
                     ec.message().c_str());
        return 1;
    }
    std::string tried;
    int error = ENOENT;
    for (const std::filesystem::path& place : Places(self)) {
        ::execv(place.c_str(), argv);
        // A place that does not hold it is passed over; any other failure
        // is the one to tell.
        if (error == ENOENT || errno != ENOENT) {
            error = errno;
            tried = place.string();
        }
    }
    std::fprintf(stderr, "kordane: cannot start the viewer program %s: %s\n", tried.c_str(),
                 std::strerror(error));
    return 1;
}
