#pragma once

#include "platform/CDialogTemplate.h"

// The templates of the program's own dialogs: 102 the main dialog, 100 the
// About box. Controls appear in tab order.
class DialogTemplates {
public:
    static constexpr int kMainDialogId = 102;
    static constexpr int kAboutBoxId = 100;
    // The "?" button's command id; the placeholder the graph window covers.
    static constexpr int kHelpButtonId = 57670;
    static constexpr int kGraphPlaceholderId = 1000;

    static const CDialogTemplate& MainDialog();
    static const CDialogTemplate& AboutBox();
};
