#pragma once

#include "platform/CDialog.h"
#include "platform/CPPToolTip.h"

// The base of the program's dialogs: a dialog with one tooltip that is fed
// every event of the dialog and its controls. A derived dialog registers its
// controls' help texts in its OnInitDialog, after this one has run:
//
//   bool CVideoProps::OnInitDialog()
//   {
//       CExTooltipDialog::OnInitDialog();
//       m_tooltip.AddTool(GetDlgItem(1014), "...");
//       return true;
//   }
//
// A control replaced later (SubclassDlgItem) keeps its tip.
class CExTooltipDialog : public CDialog {
    Q_OBJECT
public:
    explicit CExTooltipDialog(const CDialogTemplate& dialogTemplate, QWidget* parent = nullptr);
    ~CExTooltipDialog() override;

    CPPToolTip m_tooltip;

protected:
    // The base initialisation; if it succeeds, creates the tooltip (balloon).
    bool OnInitDialog() override;
    bool PreTranslateMessage(QObject* target, QEvent* event) override;
    void OnItemReplaced(QWidget* oldWidget, QWidget* newWidget) override;
};
