#pragma once

#include "platform/CDialog.h"

#include <string>

// The "Output List" dialog: shows a text (the colour list) in a read-only
// multi-line edit, with a Copy button that puts the whole text on the
// clipboard exactly as held, CR LF line ends included.
class COutputList : public CDialog {
    Q_OBJECT
public:
    enum : int { IDD = 131, IDC_TEXT = 1026, IDC_COPY = 1132 };

    COutputList();

    std::string m_text;

    static const CDialogTemplate& Template();

    void OnCopy();

protected:
    void DoDataExchange(CDataExchange& dx) override;
};
