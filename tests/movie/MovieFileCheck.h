#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Reads movie files back: raw bytes, and what the independent tools (ffprobe,
// ffmpeg) make of them.
class MovieFileCheck {
public:
    static std::vector<std::uint8_t> ReadFile(const std::string& path);
    static std::uint32_t U32(const std::vector<std::uint8_t>& bytes, std::size_t at);
    static std::uint16_t U16(const std::vector<std::uint8_t>& bytes, std::size_t at);
    static std::uint64_t U64(const std::vector<std::uint8_t>& bytes, std::size_t at);
    static std::string FourCC(const std::vector<std::uint8_t>& bytes, std::size_t at);

    // Runs a shell command; its standard output and error, and its exit code.
    static std::string Run(const std::string& command, int& exitCode);

    // ffprobe's view of the first video stream with every frame counted:
    // keys format_name, codec_name, width, height, r_frame_rate, nb_read_frames.
    static std::map<std::string, std::string> Probe(const std::string& path);

    // True when ffmpeg decodes every frame without any error or warning;
    // errors holds what it said.
    static bool DecodesCleanly(const std::string& path, std::string& errors);

    // Frame n decoded by ffmpeg as top-down rows of red, green, blue bytes
    // (empty if it failed).
    static std::vector<std::uint8_t> DecodeFrameRgb(const std::string& path, int n);
};
