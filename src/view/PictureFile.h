#pragma once

#include <string>

class QImage;
class QString;

// Writes a picture as a PNG file so that a failure is never silent: the PNG is
// encoded in memory first (an encoder failure never touches the file), then
// written whole through SafeFileWriter (a temporary file renamed over the
// target when complete; a device such as /dev/stdout written in place).
// Shared by every command that saves the plot's picture.
class PictureFile {
public:
    // False with the reason in error (the system's words, e.g. "No space left
    // on device", or kNoMemory when the encoding could not get its memory)
    // when the file was not written completely.
    static bool SavePng(const QImage& image, const QString& path, std::string& error);

    // The reason given for a picture that could not get its memory.
    static constexpr const char* kNoMemory = "not enough memory for the picture";
};
