#include "batch/MovieOptions.h"

#include <charconv>

namespace {

bool ParseInt(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    const std::from_chars_result r = std::from_chars(text.data(), end, value);
    return !text.empty() && r.ec == std::errc() && r.ptr == end;
}

std::string Bad(const std::string& option, const std::string& value, const char* expected)
{
    return "kordane: bad value for " + option + ": '" + value + "' (expected " + expected + ")";
}

} // namespace

bool MovieOptions::Parse(const std::vector<std::string>& args, std::string& error)
{
    for (std::size_t i = 0; i < args.size();) {
        switch (render.TakeOption(args, i, error)) {
        case CRenderOptions::Take::Taken:
            continue;
        case CRenderOptions::Take::Bad:
            return false;
        case CRenderOptions::Take::NotMine:
            break;
        }
        const std::string& arg = args[i];
        const std::size_t equals = arg.find('=');
        const std::string option = arg.substr(0, equals);
        if (option == "--frames" || option == "--fps" || option == "--axis" || option == "--codec") {
            std::string value;
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
                i += 1;
            } else if (i + 1 < args.size()) {
                value = args[i + 1];
                i += 2;
            } else {
                error = "kordane: " + option + " needs a value";
                return false;
            }
            int n = 0;
            if (option == "--frames") {
                if (!ParseInt(value, n) || n < 10 || n > 1440) {
                    error = Bad(option, value, "an integer from 10 to 1440");
                    return false;
                }
                framesPer360 = n;
            } else if (option == "--fps") {
                if (!ParseInt(value, n) || n < 4 || n > 60) {
                    error = Bad(option, value, "an integer from 4 to 60");
                    return false;
                }
                framesPerSecond = n;
            } else if (option == "--axis") {
                if (value != "y" && value != "z") {
                    error = Bad(option, value, "y or z");
                    return false;
                }
                axis = value == "y" ? MovieAxis::AngleY : MovieAxis::AngleX;
            } else {
                if (value != "raw" && value != "rle8") {
                    error = Bad(option, value, "raw or rle8");
                    return false;
                }
                codec = value == "raw" ? VideoCompressor::FullFrames : VideoCompressor::Rle8;
            }
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            error = "kordane: unknown option " + arg;
            return false;
        }
        if (!render.file.empty()) {
            error = "kordane: more than one FILE: " + arg;
            return false;
        }
        render.file = arg;
        ++i;
    }
    return true;
}
