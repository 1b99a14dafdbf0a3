/*
 * Makes small 8-bit movies from a formula and computes the picture a decoder should return for
 * them. Write queues the dialog answers, creates the video, then writes frames in order until one
 * fails. ExpectedRgb uses the same Index and Colour functions as Frame and Header, so a change to
 * either formula moves the written and the expected pixels together.
 */
#include "movie/MovieTestWriter.h"

#include "movie/CConstructVideo.h"
#include "support/CScriptedPlatform.h"

BitmapInfo256 MovieTestWriter::Header(int width, int height)
{
    BitmapInfo256 info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 8;
    info.bmiHeader.biCompression = BI_RGB;
    // Counts the same width * height bytes that Frame allocates, because Write passes this value
    // as the length of that buffer.
    info.bmiHeader.biSizeImage = std::uint32_t(width * height);
    info.bmiHeader.biClrUsed = 256;
    for (int i = 0; i < 256; ++i)
        info.bmiColors[i] = Colour(i);
    return info;
}

std::vector<std::uint8_t> MovieTestWriter::Frame(int width, int height, int frame)
{
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[std::size_t(y) * width + x] = Index(x, y, frame);
    return pixels;
}

MovieTestWriter::Result MovieTestWriter::Write(CScriptedPlatform& platform, const std::string& path,
                                               int width, int height, int frames, int fps, bool rle8,
                                               const AviWriterLimits& limits)
{
    platform.saveFiles.push_back(path);
    platform.compressors.push_back(rle8 ? VideoCompressor::Rle8 : VideoCompressor::FullFrames);
    Result result;
    BitmapInfo256 header = Header(width, height);
    CConstructVideo video(limits);
    result.created = video.Create(header, fps, width, height) == CConstructVideo::Status::Ready;
    if (!result.created)
        return result;
    for (int i = 0; i < frames; ++i) {
        const std::vector<std::uint8_t> pixels = Frame(width, height, i);
        result.lastStatus = video.WriteFrame(i, pixels.data(), header.bmiHeader.biSizeImage);
        if (result.lastStatus != CConstructVideo::FrameStatus::Written)
            break;
        ++result.framesWritten;
    }
    // Runs after a failed frame too, so completion is filled in even when framesWritten is below
    // frames. A failed Create returns earlier and leaves completion at its default.
    result.completion = video.Close();
    return result;
}

std::vector<std::uint8_t> MovieTestWriter::ExpectedRgb(int width, int height, int frame)
{
    std::vector<std::uint8_t> rgb;
    for (int row = 0; row < height; ++row) {
        // With height 3, row 0 reads y = 2, the top line.
        const int y = height - 1 - row; // the file's rows are bottom-up
        for (int x = 0; x < width; ++x) {
            const RGBQUAD c = Colour(Index(x, y, frame));
            rgb.push_back(c.rgbRed);
            rgb.push_back(c.rgbGreen);
            rgb.push_back(c.rgbBlue);
        }
    }
    return rgb;
}
