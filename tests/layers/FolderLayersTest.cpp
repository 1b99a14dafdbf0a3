// The folders of src/ stand in layers: a file includes only headers of its own
// folder and of the folders below it, so that no folder includes one that
// includes it back. CONTRIBUTING.md draws the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

// From the bottom up.
const std::vector<std::string> kLayers = {"data", "platform", "controls", "movie",
                                          "view", "graph",    "batch",    "app"};

int Layer(const std::string& folder)
{
    const auto at = std::find(kLayers.begin(), kLayers.end(), folder);
    return at == kLayers.end() ? -1 : int(at - kLayers.begin());
}

// Every include of another layer's header that points upwards, as "file: header".
std::vector<std::string> UpwardIncludes(const std::filesystem::path& src)
{
    static const std::regex include(R"re(^\s*#\s*include\s*"([a-z]+)/[^"]+")re");
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file())
            continue;
        const std::filesystem::path relative = std::filesystem::relative(entry.path(), src);
        const int own = Layer(relative.begin()->string());
        if (own < 0)
            continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (std::regex_search(line, m, include) && Layer(m[1]) > own)
                found.push_back(relative.string() + ": " + line);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

TEST(FolderLayers, EveryFolderOfTheSourcesIsALayer)
{
    for (const auto& entry : std::filesystem::directory_iterator(KORDANE_SOURCE_DIR "/src")) {
        if (entry.is_directory()) {
            EXPECT_GE(Layer(entry.path().filename().string()), 0) << entry.path();
        }
    }
}

TEST(FolderLayers, NoFileIncludesAFolderAboveItsOwn)
{
    const std::vector<std::string> upward = UpwardIncludes(KORDANE_SOURCE_DIR "/src");
    std::string list;
    for (const std::string& line : upward)
        list += line + "\n";
    EXPECT_TRUE(upward.empty()) << "includes that point up a layer:\n" << list;
}

// The check itself finds an upward include.
TEST(FolderLayers, AnUpwardIncludeIsFound)
{
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "kordane-layers-test";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "data");
    std::filesystem::create_directories(root / "app");
    std::ofstream(root / "data" / "Low.h")
        << "#pragma once\n#include \"app/High.h\"\n#include \"data/Other.h\"\n";
    std::ofstream(root / "app" / "High.h") << "#pragma once\n#include \"data/Low.h\"\n";
    EXPECT_EQ(UpwardIncludes(root), std::vector<std::string>{"data/Low.h: #include \"app/High.h\""});
    std::filesystem::remove_all(root);
}

} // namespace
