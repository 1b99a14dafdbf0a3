/*
 * Turns a batch form's arguments into settings and builds its refusals, usage line, help list and
 * manual list by walking the rows of kOptions. Parse offers each argument to TakeOption, which
 * finds the row for the form, settles where the value comes from and has the row's apply check and
 * store it through Target. An argument that no row claims becomes the FILE or is refused. The text
 * builders walk the same rows, filtered by form or by group, so row order is also print order.
 * Between calls, parsed state lives in the caller's Target alone.
 */
#include "batch/CommandLineOptions.h"

#include "batch/CRenderOptions.h"
#include "batch/MovieOptions.h"
#include "data/DibBlock.h"
#include "data/QuotedText.h"

#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

using Form = CommandLineOptions::Form;
using Group = CommandLineOptions::Group;
using Option = CommandLineOptions::Option;
using Target = CommandLineOptions::Target;

constexpr unsigned kViewer = unsigned(Form::Viewer);
constexpr unsigned kInfo = unsigned(Form::Info);
constexpr unsigned kSnapshot = unsigned(Form::Snapshot);
constexpr unsigned kMovie = unsigned(Form::Movie);
// Both bits together, so TakenBy matches either form: 4 | 8 is 12, and 12 & 2 is 0, which keeps
// the picture rows away from --info.
constexpr unsigned kPicture = kSnapshot | kMovie;

// The whole text must be the number: "12px" stops at the p and is refused, as are an empty text, a
// leading space and an overflow. On refusal value may already hold the leading 12, so callers pass
// a local and copy it after success.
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
    // from_chars also reads "inf" and "nan", which isfinite turns down. It ignores the locale, so
    // the decimal mark is a point everywhere.
    return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

// An integer within the row's range.
bool RangedInt(const Option& row, std::string_view text, int& value)
{
    int n = 0;
    if (!ParseInt(text, n) || n < row.low || n > row.high)
        return false;
    // Stored after the checks, so a refused value leaves the earlier setting in place.
    value = n;
    return true;
}

// Splits "a,b,c" at the separator.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    // Empty pieces are kept: "1,,3" gives three parts with an empty middle one, which the number
    // parsers then refuse. The parts are views into text and must not outlive it.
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

bool ApplySize(const Option& row, std::string_view value, Target& into, std::string& expected)
{
    // The first x splits the text, so "640x480x2" leaves "480x2" as the height, which ParseInt
    // refuses.
    const std::size_t x = value.find('x');
    int w = 0, h = 0;
    // The npos test has to stand here: npos + 1 wraps to 0, so without it a bare "640" would be
    // read as both width and height.
    if (x == std::string_view::npos || !ParseInt(value.substr(0, x), w) ||
        !ParseInt(value.substr(x + 1), h) || w < row.low || h < row.low || w > row.high || h > row.high)
        return false;
    // A movie frame is captured at a width the recorder can hold; any other
    // would be silently narrowed (or refused as too small) after the start.
    if (into.form == Form::Movie && DibBlock::CaptureWidth(w) != w) {
        // expected already reads "WxH, each 1 to 8192"; the addition continues that sentence in
        // the refusal.
        expected += ", and for a movie a width that is a multiple of 4";
        return false;
    }
    into.render->width = w;
    into.render->height = h;
    return true;
}

bool ApplyDims(const Option&, std::string_view value, Target& into, std::string&)
{
    const std::vector<std::string_view> parts = Split(value, ',');
    // Three parts leave the fourth entry at 0, so "1,2,3" selects no colour index. There is no
    // upper limit here beyond what an int holds.
    int d[4] = {0, 0, 0, 0};
    bool ok = parts.size() == 3 || parts.size() == 4;
    // Testing ok first stops at the first bad part and also keeps k inside d when the text has
    // more than four parts.
    for (std::size_t k = 0; ok && k < parts.size(); ++k)
        ok = ParseInt(parts[k], d[k]) && d[k] >= (k == 3 ? 0 : 1);
    if (!ok)
        return false;
    CRenderOptions& r = *into.render;
    r.dimX = d[0], r.dimY = d[1], r.dimZ = d[2], r.dimColour = d[3];
    // Records that the option was present, even when its numbers equal the default 1,2,3,0.
    r.dimsGiven = true;
    return true;
}

bool ApplyAngles(const Option&, std::string_view value, Target& into, std::string&)
{
    const std::vector<std::string_view> parts = Split(value, ',');
    // Both angles are read into locals first, so a bad second one leaves the stored pair
    // untouched. Any finite number passes; there is no range.
    float ax = 0, ay = 0;
    if (parts.size() != 2 || !ParseFloat(parts[0], ax) || !ParseFloat(parts[1], ay))
        return false;
    into.render->angleX = ax;
    into.render->angleY = ay;
    return true;
}

bool ApplyProjection(const Option&, std::string_view value, Target& into, std::string&)
{
    if (value != "ortho" && value != "persp")
        return false;
    into.render->perspective = value == "persp" ? 1 : 0;
    return true;
}

bool ApplyBackground(const Option&, std::string_view value, Target& into, std::string&)
{
    std::string_view hex(value);
    // One # is dropped; a second one would stay and fail as a hexadecimal digit.
    if (!hex.empty() && hex.front() == '#')
        hex.remove_prefix(1);
    unsigned rgb = 0;
    const char* end = hex.data() + hex.size();
    const std::from_chars_result r = std::from_chars(hex.data(), end, rgb, 16);
    // Exactly six digits: the short form "FFF" fails on its length, and "0x1234" has six
    // characters but stops at the x, because from_chars knows no 0x prefix.
    if (hex.size() != 6 || r.ec != std::errc() || r.ptr != end)
        return false;
    // The casts keep the low eight bits of each shift: for FF8000 the shift by 8 gives FF80, of
    // which 80 is the green part.
    into.render->background = RGB(std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb));
    return true;
}

// A row's fields in the order of Option: name, value, low, high, expected, help, group, forms, apply.
const Option kOptions[] = {
    {"FILE", "", 1, 0, "", "load FILE (a feature file, a NumPy .npy array or an HDF5 file) at start-up",
     Group::Viewer, kViewer, nullptr},
    {"--", "", 1, 0, "", "end of options: the next argument is FILE even if it starts with \"--\"",
     Group::Viewer, kViewer, nullptr},
    {"--register", "", 1, 0, "",
     "write the per-user D-Bus service file (and a desktop entry when none is installed), then end",
     Group::Viewer, kViewer, nullptr},
    {"--unregister", "", 1, 0, "", "remove what --register wrote, then end", Group::Viewer, kViewer, nullptr},
    {"--automation, --embedding", "", 1, 0, "", "serve Kordane.Application on the session bus", Group::Viewer,
     kViewer, nullptr},

    {"--info", "FILE", 1, 0, "", "print the point count, the dimension count and each dimension's range",
     Group::Forms, kInfo, nullptr},
    {"--snapshot", "OUT.png", 1, 0, "",
     "draw the plot of FILE (the default data without one) into a PNG, named *.png (any case) unless it is a "
     "device or a pipe",
     Group::Forms, kSnapshot, nullptr},
    {"--movie", "OUT.avi", 1, 0, "",
     "record one full turn of the plot as an AVI movie, named *.avi (any case) unless it is a device or a "
     "pipe",
     Group::Forms, kMovie, nullptr},

    {"--dataset", "PATH", 1, 0, "an HDF5 path starting with /",
     "the table of an HDF5 FILE that holds several: a 2-D dataset or a group of 1-D columns (/group/name); "
     "without it the viewer asks which and the batch forms list them",
     Group::Viewer, kViewer | kInfo | kSnapshot | kMovie,
     [](const Option&, std::string_view value, Target& into, std::string&) {
         // "--dataset=" arrives here as an empty value, and front() on an empty view is undefined,
         // so the empty test comes first.
         if (value.empty() || value.front() != '/')
             return false;
         into.render->dataset = std::string(value);
         return true;
     }},

    {"--size", "WxH", 1, 8192, "WxH, each {range}",
     "picture size, {range} each (default 640x480); for --movie the width a multiple of 4", Group::Picture,
     kPicture, ApplySize},
    {"--dims", "X,Y,Z[,C]", 1, 0, "X,Y,Z[,C] with dimensions from 1 and colour from 0",
     "dimensions on the axes from 1, colour index from 0 (0: none; default 1,2,3,0)", Group::Picture,
     kPicture, ApplyDims},
    {"--angles", "AX,AY", 1, 0, "AX,AY in degrees", "view angles in degrees (default 10,-15)", Group::Picture,
     kPicture, ApplyAngles},
    {"--projection", "ortho|persp", 1, 0, "ortho or persp", "projection (default ortho)", Group::Picture,
     kPicture, ApplyProjection},
    {"--point-size", "N", 0, 9, "", "point size {range} (default 3)", Group::Picture, kPicture,
     [](const Option& row, std::string_view value, Target& into, std::string&) {
         return RangedInt(row, value, into.render->pointSize);
     }},
    {"--background", "RRGGBB", 1, 0, "RRGGBB in hexadecimal",
     "background colour in hexadecimal, an optional leading # (default 000000)", Group::Picture, kPicture,
     ApplyBackground},
    {"--titles", "", 1, 0, "",
     "the dimensions' names (from the file's header, else dim1, dim2, ...) beside the axis letters",
     Group::Picture, kPicture,
     [](const Option&, std::string_view, Target& into, std::string&) { return into.render->titles = true; }},
    {"--legend", "", 1, 0, "",
     "the colour legend (the colour scale with the colour index's smallest and largest value) when a colour "
     "index is chosen",
     Group::Picture, kPicture,
     [](const Option&, std::string_view, Target& into, std::string&) { return into.render->legend = true; }},
    {"--density", "", 1, 0, "",
     "the density view: each pixel shows how many points fall on it, brighter for more (a logarithmic "
     "scale), in their mean colour; with --legend a bar of the counts too",
     Group::Picture, kPicture,
     [](const Option&, std::string_view, Target& into, std::string&) { return into.render->density = true; }},

    {"--frames", "N", 10, 1440, "", "frames in one turn, {range} (default 120)", Group::Movie, kMovie,
     [](const Option& row, std::string_view value, Target& into, std::string&) {
         return RangedInt(row, value, into.movie->framesPer360);
     }},
    {"--fps", "F", 4, 60, "", "frames a second, {range} (default 25)", Group::Movie, kMovie,
     [](const Option& row, std::string_view value, Target& into, std::string&) {
         return RangedInt(row, value, into.movie->framesPerSecond);
     }},
    {"--axis", "y|z", 1, 0, "y or z", "turn about the Y axis (default) or the Z axis", Group::Movie, kMovie,
     [](const Option&, std::string_view value, Target& into, std::string&) {
         if (value != "y" && value != "z")
             return false;
         into.movie->axis = value == "y" ? MovieAxis::AngleY : MovieAxis::AngleX;
         return true;
     }},
    {"--codec", "raw|rle8", 1, 0, "raw or rle8", "uncompressed or run-length coded (default rle8)",
     Group::Movie, kMovie,
     [](const Option&, std::string_view value, Target& into, std::string&) {
         if (value != "raw" && value != "rle8")
             return false;
         into.movie->codec = value == "raw" ? VideoCompressor::FullFrames : VideoCompressor::Rle8;
         return true;
     }},

    {"--help", "", 1, 0, "", "print the usage and the options, then end", Group::Other, kViewer, nullptr},
    {"--version", "", 1, 0, "", "print the program's name and version and end", Group::Other, kViewer,
     nullptr},
};

// The texts that introduce one group of rows in the two lists. An entry carries no group of its
// own; its position in kHeadings decides it.
struct Heading {
    const char* help;   // in --help, before the group's lines ("": a blank line only)
    const char* manual; // the manual page's subsection
    // Ready-made roff placed under the subsection title, or null for none. It is written out
    // without Roff(), which would escape its font changes.
    const char* manualIntro;
};

// Entries must stand in the order of Group, because HelpList and ManualList cast the index to a
// Group. A new group needs its heading at the matching place.
constexpr Heading kHeadings[] = {
    {"Viewer (needs a display):", "Viewer", nullptr},
    {"Batch forms (no window, no display needed):", "Batch forms", nullptr},
    {"Picture options (also as --option=value):", "Picture options",
     "Each also as\n\\fB\\-\\-\\fP\\fIoption\\fP\\fB=\\fP\\fIvalue\\fP."},
    {"Movie options:", "Movie options", nullptr},
    {"", "Other", nullptr},
};

std::string WithRange(std::string_view text, const Option& row)
{
    std::string out(text);
    // The first placeholder alone is replaced, and 7 is its length. For --fps, "frames a second,
    // {range}" becomes "frames a second, 4 to 60".
    const std::size_t at = out.find("{range}");
    if (at != std::string::npos)
        out.replace(at, 7, std::to_string(row.low) + " to " + std::to_string(row.high));
    return out;
}

// The refusal's "expected ..." text of a row.
std::string Expected(const Option& row)
{
    // Integer rows leave expected empty: --frames gives "an integer from 10 to 1440". Switches
    // come through here too with their 1 to 0 range, but their apply returns true, so that text is
    // dropped.
    if (row.expected.empty())
        return "an integer from " + std::to_string(row.low) + " to " + std::to_string(row.high);
    return WithRange(row.expected, row);
}

// The name must match in full; abbreviations are not found. Rows without an apply are skipped, so
// a caller may call apply on the result unchecked. The pointer leads into the static table and
// needs no freeing.
const Option* Find(std::string_view name, Form form)
{
    for (const Option& row : kOptions)
        if (row.apply != nullptr && row.TakenBy(form) && row.name == name)
            return &row;
    return nullptr;
}

// tail must be given in lower case, since the folding is done on text alone. It covers A to Z and
// does not depend on the locale.
bool EndsWithNoCase(const std::string& text, std::string_view tail)
{
    // Without this test the unsigned subtraction below would wrap for a text shorter than tail.
    if (text.size() < tail.size())
        return false;
    for (std::size_t k = 0; k < tail.size(); ++k) {
        const char c = text[text.size() - tail.size() + k];
        const char lower = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        if (lower != tail[k])
            return false;
    }
    return true;
}

// The form's own row (--info, --snapshot, --movie).
const Option& FormRow(Form form)
{
    // The group test is needed as well as the form, because option rows such as --size carry the
    // same form bits.
    for (const Option& row : kOptions)
        if (row.group == Group::Forms && row.TakenBy(form))
            return row;
    // Reached for a form with no row among the batch forms, such as Viewer; the function must
    // return some row, and this is the FILE one.
    return kOptions[0];
}

// "--size WxH", "--titles".
std::string NameAndValue(const Option& row)
{
    std::string text(row.name);
    if (!row.value.empty()) {
        text += ' ';
        text += row.value;
    }
    return text;
}

// text wrapped at 79 columns, the first line after lead, the others indented.
void AppendWrapped(std::string& out, const std::string& lead, const std::string& text)
{
    constexpr std::size_t kIndent = 26;
    constexpr std::size_t kWidth = 79;
    out += lead;
    std::size_t column = lead.size();
    // At least two blanks must separate lead and text. "  --size WxH" is 12 columns and is padded
    // by 14, while "  --projection ortho|persp" is 26 and gets a line of its own. This also keeps
    // the subtraction below from wrapping.
    if (column + 2 > kIndent) {
        out += '\n';
        column = 0;
    }
    out.append(kIndent - column, ' ');
    column = kIndent;
    std::size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::size_t word = end - start;
        // The 1 counts the space before the word. The first word is not wrapped, and a word longer
        // than the 53 columns available runs past the edge unbroken.
        if (!first && column + 1 + word > kWidth) {
            out += '\n';
            out.append(kIndent, ' ');
            column = kIndent;
        } else if (!first) {
            out += ' ';
            ++column;
        }
        out.append(text, start, word);
        column += word;
        first = false;
        start = end + 1;
    }
    out += '\n';
}

// Text for roff: minus signs as "\-".
std::string Roff(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '-')
            out += "\\-";
        else if (c == '\\')
            out += "\\e";
        else
            out += c;
    }
    return out;
}

} // namespace

std::string CommandLineOptions::Option::HelpText() const
{
    return WithRange(help, *this);
}

std::span<const CommandLineOptions::Option> CommandLineOptions::Table()
{
    // The span refers to the static table, so it stays valid for the whole run.
    return kOptions;
}

CommandLineOptions::Take CommandLineOptions::TakeOption(const std::vector<std::string>& args, std::size_t& i,
                                                        Target& into, std::string& error)
{
    const std::string& arg = args[i];
    // The first equals sign splits the argument, so a value may contain more of them. Without one,
    // npos makes name the whole argument. A file called "a=b" is looked up as "a", matches no row,
    // and Parse still sees its full name.
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const Option* row = Find(name, into.form);
    if (row == nullptr)
        return Take::NotMine;

    std::string value;
    // The new position is kept aside until the value is accepted, so i still points at the option
    // after a refusal.
    std::size_t next = i + 1;
    if (row->value.empty()) {
        // Even "--titles=" is refused: the sign alone counts as giving a value.
        if (equals != std::string::npos) {
            error = "kordane: " + name + " takes no value";
            return Take::Bad;
        }
    } else if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
        // The next argument is taken whatever it starts with, since "--angles -15,10" needs its
        // minus sign. In "--size --titles" the second word is therefore a bad size.
        value = args[i + 1];
        next = i + 2;
    } else {
        error = "kordane: " + name + " needs a value";
        return Take::Bad;
    }
    // Filled before apply runs, because apply may extend it, as ApplySize does.
    std::string expected = Expected(*row);
    // The rows that use into.movie carry the Movie bit alone, so Find keeps them from the other
    // forms and movie may be null there.
    if (!row->apply(*row, value, into, expected)) {
        error = "kordane: bad value for " + name + ": " + QuotedText::Always(value) + " (expected " +
                expected + ")";
        return Take::Bad;
    }
    i = next;
    return Take::Taken;
}

// Values are stored as they are met: a repeated option keeps its last value, and on a refusal the
// options before it are already in into.
bool CommandLineOptions::Parse(const std::vector<std::string>& args, Target& into, std::string& error)
{
    // There is no step in the loop header, because an option moves i by one or two and a FILE by
    // one.
    for (std::size_t i = 0; i < args.size();) {
        switch (TakeOption(args, i, into, error)) {
        case Take::Taken:
            // Goes on with the for loop, whereas the break below leaves just the switch and falls
            // to the FILE handling.
            continue;
        case Take::Bad:
            return false;
        case Take::NotMine:
            break;
        }
        const std::string& arg = args[i];
        if (arg.size() > 1 && arg[0] == '-') {
            error = "kordane: unknown option " + QuotedText::Name(arg);
            return false;
        }
        // An empty file name means none seen so far, so the caller must pass it in empty.
        if (!into.render->file.empty()) {
            error = "kordane: more than one FILE: " + QuotedText::Name(arg);
            return false;
        }
        into.render->file = arg;
        ++i;
    }
    return true;
}

bool CommandLineOptions::CheckOutputName(Form form, const std::string& name, std::string& error)
{
    const std::string_view ending = form == Form::Movie ? ".avi" : ".png";
    if (EndsWithNoCase(name, ending))
        return true;
    // A device or a pipe is written in place, whatever its name.
    struct stat status {};
    // stat follows symbolic links, so a link to a device passes too. For a name that does not
    // exist stat fails, and the refusal follows.
    if (::stat(name.c_str(), &status) == 0 && (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)))
        return true;
    error = "kordane: the output of " + std::string(FormRow(form).name) + " must be named *" +
            std::string(ending) + " (or be a device or a pipe), not " + QuotedText::Name(name);
    return false;
}

std::string CommandLineOptions::UsageLine(Form form)
{
    const Option& own = FormRow(form);
    std::string line = "usage: kordane " + std::string(own.name) + " " + std::string(own.value);
    for (const Option& row : kOptions) {
        // Skipping rows without an apply also leaves out the form's own row, which already opens
        // the line.
        if (row.apply == nullptr || !row.TakenBy(form))
            continue;
        line += " [";
        line += NameAndValue(row);
        line += ']';
    }
    // --info has FILE as its own value, already written above.
    return line + (form == Form::Info ? "" : " [FILE]");
}

std::string CommandLineOptions::HelpList()
{
    std::string out;
    for (const Heading& heading : kHeadings) {
        // The index comes from the element's address, so the loop must bind by reference; a copy
        // would not lie in the array. The third heading gives 2, Group::Picture.
        const Group group = Group(&heading - kHeadings);
        if (!out.empty())
            out += '\n';
        if (*heading.help != '\0')
            out += std::string(heading.help) + '\n';
        for (const Option& row : kOptions) {
            if (row.group != group)
                continue;
            AppendWrapped(out, "  " + NameAndValue(row), row.HelpText());
        }
    }
    return out;
}

std::string CommandLineOptions::ManualList()
{
    std::string out;
    for (const Heading& heading : kHeadings) {
        const Group group = Group(&heading - kHeadings);
        out += ".SS " + std::string(heading.manual) + '\n';
        if (heading.manualIntro != nullptr)
            out += std::string(heading.manualIntro) + '\n';
        for (const Option& row : kOptions) {
            if (row.group != group)
                continue;
            // .TP takes the next line as the tag and what follows as its indented text, so the
            // name has to be written before the help.
            out += ".TP\n";
            // FILE is a placeholder and is set in italics. The .BI case joins its arguments
            // without a space, so the blank before the value stands inside the quotes: .BI
            // \-\-size " WxH".
            if (row.name == "FILE")
                out += ".I FILE\n";
            else if (row.value.empty())
                out += ".B \"" + Roff(row.name) + "\"\n";
            else
                out += ".BI " + Roff(row.name) + " \" " + Roff(row.value) + "\"\n";
            std::string text = row.HelpText();
            // Help texts start in lower case and have no final stop, as --help prints them; here
            // they become sentences.
            if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
                text[0] = char(text[0] - 'a' + 'A');
            out += Roff(text) + ".\n";
        }
    }
    return out;
}
