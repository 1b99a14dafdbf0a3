#include "batch/CRenderOptions.h"

#include "data/PlotArrays.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace {

constexpr int kMaxSide = 8192;

bool ParseInt(std::string_view text, int& value)
{
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    const std::from_chars_result r = std::from_chars(text.data(), end, value);
    return r.ec == std::errc() && r.ptr == end;
}

bool ParseFloat(std::string_view text, float& value)
{
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    const std::from_chars_result r = std::from_chars(text.data(), end, value);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

// Splits "a,b,c" at the separator.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

std::string Bad(const std::string& option, std::string_view value, const char* expected)
{
    return "kordane: bad value for " + option + ": '" + std::string(value) + "' (expected " + expected + ")";
}

} // namespace

CRenderOptions::Take CRenderOptions::TakeOption(const std::vector<std::string>& args, std::size_t& i,
                                                std::string& error)
{
    static constexpr std::string_view kNames[] = {"--size",       "--dims",       "--angles",
                                                  "--projection", "--point-size", "--background"};
    const std::string& arg = args[i];
    if (arg == "--titles" || arg == "--legend") {
        (arg == "--titles" ? titles : legend) = true;
        ++i;
        return Take::Taken;
    }
    const std::size_t equals = arg.find('=');
    const std::string option = arg.substr(0, equals);
    bool known = false;
    for (const std::string_view name : kNames)
        known = known || option == name;
    if (!known)
        return Take::NotMine;

    std::string value;
    std::size_t next = i + 1;
    if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
        value = args[i + 1];
        next = i + 2;
    } else {
        error = "kordane: " + option + " needs a value";
        return Take::Bad;
    }

    if (option == "--size") {
        const std::size_t x = value.find('x');
        int w = 0, h = 0;
        if (x == std::string::npos || !ParseInt(std::string_view(value).substr(0, x), w) ||
            !ParseInt(std::string_view(value).substr(x + 1), h) || w < 1 || h < 1 || w > kMaxSide ||
            h > kMaxSide) {
            error = Bad(option, value, "WxH, each 1 to 8192");
            return Take::Bad;
        }
        width = w;
        height = h;
    } else if (option == "--dims") {
        const std::vector<std::string_view> parts = Split(value, ',');
        int d[4] = {0, 0, 0, 0};
        bool ok = parts.size() == 3 || parts.size() == 4;
        for (std::size_t k = 0; ok && k < parts.size(); ++k)
            ok = ParseInt(parts[k], d[k]) && d[k] >= (k == 3 ? 0 : 1);
        if (!ok) {
            error = Bad(option, value, "X,Y,Z[,C] with dimensions from 1 and colour from 0");
            return Take::Bad;
        }
        dimX = d[0], dimY = d[1], dimZ = d[2], dimColour = d[3];
        dimsGiven = true;
    } else if (option == "--angles") {
        const std::vector<std::string_view> parts = Split(value, ',');
        float ax = 0, ay = 0;
        if (parts.size() != 2 || !ParseFloat(parts[0], ax) || !ParseFloat(parts[1], ay)) {
            error = Bad(option, value, "AX,AY in degrees");
            return Take::Bad;
        }
        angleX = ax;
        angleY = ay;
    } else if (option == "--projection") {
        if (value == "ortho") {
            perspective = 0;
        } else if (value == "persp") {
            perspective = 1;
        } else {
            error = Bad(option, value, "ortho or persp");
            return Take::Bad;
        }
    } else if (option == "--point-size") {
        int n = 0;
        if (!ParseInt(value, n) || n < 0 || n > 9) {
            error = Bad(option, value, "an integer from 0 to 9");
            return Take::Bad;
        }
        pointSize = n;
    } else { // --background
        std::string_view hex(value);
        if (!hex.empty() && hex.front() == '#')
            hex.remove_prefix(1);
        unsigned rgb = 0;
        const char* end = hex.data() + hex.size();
        const std::from_chars_result r = std::from_chars(hex.data(), end, rgb, 16);
        if (hex.size() != 6 || r.ec != std::errc() || r.ptr != end) {
            error = Bad(option, value, "RRGGBB in hexadecimal");
            return Take::Bad;
        }
        background = RGB(std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb));
    }
    i = next;
    return Take::Taken;
}

bool CRenderOptions::Parse(const std::vector<std::string>& args, std::string& error)
{
    for (std::size_t i = 0; i < args.size();) {
        switch (TakeOption(args, i, error)) {
        case Take::Taken:
            continue;
        case Take::Bad:
            return false;
        case Take::NotMine:
            break;
        }
        const std::string& arg = args[i];
        if (arg.size() > 1 && arg[0] == '-') {
            error = "kordane: unknown option " + arg;
            return false;
        }
        if (!file.empty()) {
            error = "kordane: more than one FILE: " + arg;
            return false;
        }
        file = arg;
        ++i;
    }
    return true;
}

bool CRenderOptions::FitDims(int dimCount, std::string& error)
{
    if (!dimsGiven) {
        const PlotArrays::Positions p = PlotArrays::DefaultPositions(dimCount);
        dimX = p.x, dimY = p.y, dimZ = p.z, dimColour = p.colour;
        return true;
    }
    if (dimX > dimCount || dimY > dimCount || dimZ > dimCount || dimColour > dimCount) {
        error = "kordane: bad value for --dims: the table has " + std::to_string(dimCount) + " dimension" +
                (dimCount == 1 ? "" : "s");
        return false;
    }
    return true;
}
