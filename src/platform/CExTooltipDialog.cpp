/*
 * Ties a tooltip to the life of a dialog, passing on its events and control replacements.
 */
#include "platform/CExTooltipDialog.h"

CExTooltipDialog::CExTooltipDialog(const CDialogTemplate& dialogTemplate, QWidget* parent)
    : CDialog(dialogTemplate, parent)
{
}

CExTooltipDialog::~CExTooltipDialog()
{
    m_tooltip.DestroyToolTipCtrl();
}

bool CExTooltipDialog::OnInitDialog()
{
    if (!CDialog::OnInitDialog())
        return false;
    m_tooltip.Create(this, true);
    return true;
}

bool CExTooltipDialog::PreTranslateMessage(QObject* target, QEvent* event)
{
    // The tooltip comes first, so it sees the event even when the base eats it.
    m_tooltip.RelayEvent(target, event);
    return CDialog::PreTranslateMessage(target, event);
}

void CExTooltipDialog::OnItemReplaced(QWidget* oldWidget, QWidget* newWidget)
{
    m_tooltip.ReplaceTool(oldWidget, newWidget);
    CDialog::OnItemReplaced(oldWidget, newWidget);
}
