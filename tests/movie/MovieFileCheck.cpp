/*
 * Checks a finished movie from two sides: the raw bytes read at given offsets, and the verdict of
 * ffprobe and ffmpeg run as shell commands. The tool calls go through Run, which hands back the
 * text and the exit code for the caller to judge. No state is kept between calls, so they can be
 * made in any order once the movie is written.
 */
#include "movie/MovieFileCheck.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>

std::vector<std::uint8_t> MovieFileCheck::ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian: the hex bytes 34 12 give 0x1234. A read past the end gives all ones instead of
// failing.
std::uint16_t MovieFileCheck::U16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return at + 2 <= b.size() ? std::uint16_t(b[at] | b[at + 1] << 8) : 0xFFFF;
}

std::uint32_t MovieFileCheck::U32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return at + 4 <= b.size() ? std::uint32_t(U16(b, at)) | std::uint32_t(U16(b, at + 2)) << 16 : 0xFFFFFFFFu;
}

// Each half is checked on its own, so with just four bytes left the low half is real and the high
// half all ones.
std::uint64_t MovieFileCheck::U64(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint64_t(U32(b, at)) | std::uint64_t(U32(b, at + 4)) << 32;
}

std::string MovieFileCheck::FourCC(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return at + 4 <= b.size()
               ? std::string(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + 4))
               : "";
}

std::string MovieFileCheck::Run(const std::string& command, int& exitCode)
{
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        exitCode = -1;
        return output;
    }
    std::array<char, 4096> buffer;
    std::size_t n;
    // Reads to the end before pclose, so the command can write everything it has; append takes the
    // count, so zero bytes are kept.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

std::map<std::string, std::string> MovieFileCheck::Probe(const std::string& path)
{
    int code = 0;
    const std::string out = Run("ffprobe -v error -count_frames -select_streams v:0 "
                                "-show_entries stream=codec_name,width,height,r_frame_rate,nb_read_frames "
                                "-show_entries format=format_name -of default=noprint_wrappers=1 '" +
                                    path + "'",
                                code);
    std::map<std::string, std::string> fields;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            fields[line.substr(0, eq)] = line.substr(eq + 1);
        else if (!line.empty())
            fields["error"] += line + "\n";
    }
    // A tool that fails without a word still leaves an error, such as "exit 1".
    if (code != 0)
        fields["error"] += "exit " + std::to_string(code);
    return fields;
}

bool MovieFileCheck::DecodesCleanly(const std::string& path, std::string& errors)
{
    int code = 0;
    errors = Run("ffmpeg -nostdin -v warning -xerror -i '" + path + "' -f null -", code);
    // A warning can leave the exit code at 0, so the output must be empty too.
    return code == 0 && errors.empty();
}

std::vector<std::uint8_t> MovieFileCheck::DecodeFrameRgb(const std::string& path, int n)
{
    const std::string out = path + ".frame.rgb";
    int code = 0;
    // The backslash keeps the comma inside eq() from ending the filter; n counts from 0.
    Run("ffmpeg -nostdin -v error -y -i '" + path + "' -vf 'select=eq(n\\," + std::to_string(n) +
            ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + out + "'",
        code);
    if (code != 0)
        return {};
    auto bytes = ReadFile(out);
    std::remove(out.c_str());
    return bytes;
}
