#pragma once

#include <string>

class QImage;
class QString;

// Writes a picture as a PNG file so that a failure is never silent: a regular
// file is written to a temporary file beside it, flushed, checked and renamed
// over the target only when complete (an earlier file stays as it was on a
// failure, and no partial file is left); a target that exists and is not a
// regular file (a device such as /dev/stdout) is written in place and its
// flush checked. Shared by every command that saves the plot's picture.
class PictureFile {
public:
    // False with the reason in error (the system's words, e.g. "No space left
    // on device") when the file was not written completely.
    static bool SavePng(const QImage& image, const QString& path, std::string& error);
};
