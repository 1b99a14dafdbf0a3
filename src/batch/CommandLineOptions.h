#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CRenderOptions;
class MovieOptions;

// Every option of the command line in one table: its name, the form of its
// value, the range of an integer value, its help text and the forms that take
// it. The batch forms' parsing (`--opt value` and `--opt=value`), their
// one-line refusals, their usage lines, the option list of --help and that of
// the manual page are all made from it, so an option is one row plus the code
// that uses its value. The viewer's own switches are rows too, for the texts
// only (apply is null): CommandLineInfo parses the viewer's command line, and
// takes the rows of the viewer that have an apply (--dataset) through
// TakeOption with Form::Viewer.
class CommandLineOptions {
public:
    // The program's forms. A row's forms are a set of these bits.
    enum class Form : unsigned { Viewer = 1u, Info = 2u, Snapshot = 4u, Movie = 8u };
    // The headings the options are listed under, in this order.
    enum class Group { Viewer, Forms, Picture, Movie, Other };
    enum class Take { Taken, NotMine, Bad };

    // Where a batch form's values go: the picture options, and the movie's own
    // (null for --snapshot).
    struct Target {
        Form form;
        CRenderOptions* render;
        MovieOptions* movie;
    };

    struct Option {
        std::string_view name;     // "--size"; "FILE" for the viewer's file argument
        std::string_view value;    // "WxH"; empty for a switch
        int low, high;             // the range of the value's numbers, written for "{range}"
        std::string_view expected; // what a bad value should have been; empty: an integer in the range
        std::string_view help;     // the help line, "{range}" standing for "LOW to HIGH"
        Group group;
        unsigned forms;
        // Checks and stores value; false leaves expected (preset from the row)
        // or its replacement for the refusal. Null: not parsed by the batch forms.
        bool (*apply)(const Option& row, std::string_view value, Target& into, std::string& expected);

        bool TakenBy(Form form) const { return (forms & unsigned(form)) != 0; }
        // The help text with its range written out.
        std::string HelpText() const;
    };

    static std::span<const Option> Table();

    // If args[i] is an option of into.form, stores its value, moves i past it
    // and returns Taken; NotMine leaves i alone; Bad sets error (one line
    // naming the option, no newline).
    static Take TakeOption(const std::vector<std::string>& args, std::size_t& i, Target& into,
                           std::string& error);
    // The whole list after a batch form's output name: its options and at most
    // one FILE (anything not starting with "-", or "-" alone). False with
    // error set on the first problem.
    static bool Parse(const std::vector<std::string>& args, Target& into, std::string& error);

    // A batch form's output must be named as what it writes (*.png, *.avi in
    // any case) unless it is an existing character device or FIFO, so that a
    // forgotten output name never overwrites the input table. False with a
    // one-line error naming the option.
    static bool CheckOutputName(Form form, const std::string& name, std::string& error);

    // "usage: kordane --snapshot OUT.png [--size WxH] ... [FILE]", no newline.
    static std::string UsageLine(Form form);
    // The option list of --help, every group under its heading.
    static std::string HelpList();
    // The option list of the manual page (roff, from its first ".SS" on).
    static std::string ManualList();

    static constexpr int kExitBadUsage = 2;
};
