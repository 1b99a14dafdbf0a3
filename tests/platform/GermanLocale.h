#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

// Puts the process in a German locale (decimal comma) for a test, building
// it with localedef into a temporary folder when the system has none
// installed. False if neither works; the caller skips then.
inline bool SetGermanLocale()
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if (std::setlocale(LC_ALL, name))
            return true;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kordane-test-locales";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (!std::filesystem::exists(folder / "de_DE.UTF-8") && std::system(command.c_str()) != 0 &&
        !std::filesystem::exists(folder / "de_DE.UTF-8"))
        return false;
    setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

// Back to the C locale when the test ends.
struct LocaleRestorer {
    ~LocaleRestorer() { std::setlocale(LC_ALL, "C"); }
};
