#pragma once

#include "batch/MovieOptions.h"

#include <iosfwd>
#include <string>
#include <vector>

// `kordane --movie OUT.avi [--frames N] [--fps F] [--axis y|z] [--codec raw|rle8]
// [picture options] [FILE]`: records the same turn as "Make AVI" with the
// viewer's recorder, without any window or dialog: every frame is the picture
// --snapshot draws of the same options at that frame's angles, the file is
// OUT.avi, the compressor the one asked for. The movie is written to a
// temporary file in OUT's folder and renamed over OUT only when every frame
// is written and flushed, so a failed run leaves an old OUT as it was, and
// runs into one OUT each leave a whole movie (the last to finish wins); a
// device or a FIFO is written in place. It needs no display: without one the
// picture comes from a headless OpenGL. The picture options are those of
// CRenderOptions, the width a multiple of 4 (a frame's rows are whole 32-bit
// words); OUT must end in .avi unless it is a device or a pipe.
// Exit codes: 0 every frame written; 1 the table could not be read, no OpenGL
// (one line, no file begun), not enough memory (one line naming it and the
// frame size, no file), or the recording failed (one line with OUT and the
// system's reason; OUT as it was, no temporary file left); 2 a usage error
// (one line naming the option, no file touched).
class CMovieCommand {
public:
    static int Run(int argc, char** argv);
    // args are the arguments after "--movie". Makes a QGuiApplication when the
    // process has none yet; asks nothing and needs no platform installed.
    static int Run(const std::vector<std::string>& args, std::ostream& err);

private:
    static int Record(const std::string& output, MovieOptions& options, std::ostream& err);
};
