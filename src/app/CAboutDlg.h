#pragma once

#include "platform/CExTooltipDialog.h"

// The About box: the program's picture, name and version, and OK.
class CAboutDlg : public CExTooltipDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
};
