// The batch options (CRenderOptions, MovieOptions, the output name check of
// CommandLineOptions) on argument lists made from the input (one argument per
// line): accepted values lie in their documented ranges and survive being
// written out and parsed again; a refusal is one line of the program's own
// form, whatever bytes the arguments hold.
#include "batch/CRenderOptions.h"
#include "batch/CommandLineOptions.h"
#include "batch/MovieOptions.h"

#include "FuzzInput.h"

#include <cmath>
#include <vector>

namespace {

void CheckRefusal(const std::string& error)
{
    FUZZ_CHECK(error.rfind("kordane: ", 0) == 0);
    FUZZ_CHECK(error.find('\n') == std::string::npos);
}

void CheckRanges(const CRenderOptions& o)
{
    FUZZ_CHECK(o.width >= 1 && o.width <= 8192 && o.height >= 1 && o.height <= 8192);
    FUZZ_CHECK(o.dimX >= 1 && o.dimY >= 1 && o.dimZ >= 1 && o.dimColour >= 0);
    FUZZ_CHECK(o.pointSize >= 0 && o.pointSize <= 9);
    FUZZ_CHECK(o.perspective == 0 || o.perspective == 1);
    FUZZ_CHECK(o.file.empty() || o.file.size() == 1 || o.file[0] != '-');
}

// The options as a command line that says the same.
std::vector<std::string> Written(const CRenderOptions& o)
{
    char text[128];
    std::vector<std::string> args;
    args.push_back("--size=" + std::to_string(o.width) + "x" + std::to_string(o.height));
    if (o.dimsGiven)
        args.push_back("--dims=" + std::to_string(o.dimX) + "," + std::to_string(o.dimY) + "," +
                       std::to_string(o.dimZ) + "," + std::to_string(o.dimColour));
    std::snprintf(text, sizeof text, "--angles=%.9g,%.9g", double(o.angleX), double(o.angleY));
    args.push_back(text);
    args.push_back(o.perspective ? "--projection=persp" : "--projection=ortho");
    args.push_back("--point-size=" + std::to_string(o.pointSize));
    std::snprintf(text, sizeof text, "--background=%02x%02x%02x", unsigned(o.background & 0xFF),
                  unsigned((o.background >> 8) & 0xFF), unsigned((o.background >> 16) & 0xFF));
    args.push_back(text);
    if (!o.file.empty())
        args.push_back(o.file);
    return args;
}

bool Same(const CRenderOptions& a, const CRenderOptions& b)
{
    return a.width == b.width && a.height == b.height && a.dimX == b.dimX && a.dimY == b.dimY &&
           a.dimZ == b.dimZ && a.dimColour == b.dimColour && a.dimsGiven == b.dimsGiven &&
           a.angleX == b.angleX && a.angleY == b.angleY && a.perspective == b.perspective &&
           a.pointSize == b.pointSize && a.background == b.background && a.file == b.file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const int dimCount = int(in.Range(1, 12));
    const std::string_view rest = in.Rest();
    std::vector<std::string> args;
    for (std::size_t pos = 0; pos <= rest.size() && args.size() < 24;) {
        const std::size_t lf = std::min(rest.find('\n', pos), rest.size());
        args.emplace_back(rest.substr(pos, lf - pos));
        pos = lf + 1;
    }

    CRenderOptions render;
    std::string error;
    if (!render.Parse(args, error)) {
        CheckRefusal(error);
    } else {
        FUZZ_CHECK(error.empty());
        CheckRanges(render);
        if (std::isfinite(render.angleX) && std::isfinite(render.angleY) &&
            render.file.find('=') == std::string::npos) {
            CRenderOptions again;
            std::string againError;
            FUZZ_CHECK(again.Parse(Written(render), againError));
            FUZZ_CHECK(Same(again, render));
        }
        std::string fitError;
        if (render.FitDims(dimCount, fitError)) {
            FUZZ_CHECK(render.dimX <= dimCount && render.dimY <= dimCount && render.dimZ <= dimCount &&
                       render.dimColour <= dimCount);
        } else {
            FUZZ_CHECK(render.dimsGiven);
            CheckRefusal(fitError);
        }
    }

    MovieOptions movie;
    error.clear();
    if (!movie.Parse(args, error)) {
        CheckRefusal(error);
    } else {
        FUZZ_CHECK(movie.framesPer360 >= 10 && movie.framesPer360 <= 1440);
        FUZZ_CHECK(movie.framesPerSecond >= 4 && movie.framesPerSecond <= 60);
        FUZZ_CHECK(movie.axis == MovieAxis::AngleY || movie.axis == MovieAxis::AngleX);
        CheckRanges(movie.render);
        FUZZ_CHECK(movie.render.width % 4 == 0); // a frame holds the asked width exactly
    }

    // The first argument as an output name: accepted names end as what is
    // written (or name a device or pipe that exists); refusals are one line.
    if (!args.empty()) {
        for (const auto form : {CommandLineOptions::Form::Snapshot, CommandLineOptions::Form::Movie}) {
            error.clear();
            if (!CommandLineOptions::CheckOutputName(form, args[0], error))
                CheckRefusal(error);
            else
                FUZZ_CHECK(error.empty());
        }
    }
    return 0;
}
