#pragma once

#include <string>
#include <string_view>

// Text from the command line or the file system shown inside the program's
// one-line messages, so that no name can split a line or hide what it holds.
class QuotedText {
public:
    // name as it stands when it holds no control byte and no quote (the usual
    // case); otherwise in single quotes, a control byte written as \n, \t or
    // \ooo (three octal digits), a quote or a backslash after a backslash.
    static std::string Name(std::string_view name);
    // text always in single quotes, escaped as in Name ('' for empty text).
    static std::string Always(std::string_view text);
};
