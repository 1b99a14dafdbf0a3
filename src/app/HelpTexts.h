#pragma once

#include <cstddef>

// The help texts of the main dialog's controls, in the order in which the
// dialog registers them with its tooltip. The help window lists the same rows.
class HelpTexts {
public:
    struct Entry {
        int id;              // control id in dialog template 102
        const char* control; // how the help window names the control
        const char* text;    // the tip
    };

    static constexpr std::size_t kMainDialogCount = 48;
    static const Entry kMainDialog[kMainDialogCount];

    // The tip of a control of the main dialog, or nullptr when it has none.
    static const char* ForControl(int id);
};
