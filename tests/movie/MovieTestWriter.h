#pragma once

#include "movie/AviTypes.h"
#include "movie/AviWriter.h"
#include "movie/CConstructVideo.h"

#include <cstdint>
#include <string>
#include <vector>

class CScriptedPlatform;

// Writes a test movie through CConstructVideo the way the recorder does: a
// frame header with a 256-colour table, then frames 0..frames-1 as key frames
// until a write fails. Frame f's pixel (x, y) (y counted from the bottom row)
// is Index(x, y, f); colour i is Colour(i).
class MovieTestWriter {
public:
    struct Result {
        bool created = false;
        int framesWritten = 0;
        CConstructVideo::FrameStatus lastStatus = CConstructVideo::FrameStatus::Written;
        CConstructVideo::Completion completion; // of the file when closed
    };

    static std::uint8_t Index(int x, int y, int frame)
    {
        return std::uint8_t((x / 2 + 3 * y + 5 * frame) % 256);
    }
    static RGBQUAD Colour(int i)
    {
        return RGBQUAD{std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7), 0};
    }

    static BitmapInfo256 Header(int width, int height);
    static std::vector<std::uint8_t> Frame(int width, int height, int frame);

    // Scripts the save dialog with path and the compressor dialog with the
    // given choice, then records into a file of those limits.
    static Result Write(CScriptedPlatform& platform, const std::string& path, int width, int height,
                        int frames, int fps, bool rle8, const AviWriterLimits& limits = {});

    // The picture ffmpeg should decode for frame f: top-down rows of R, G, B.
    static std::vector<std::uint8_t> ExpectedRgb(int width, int height, int frame);
};
