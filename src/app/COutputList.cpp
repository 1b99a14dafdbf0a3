#include "app/COutputList.h"

#include "platform/CDataExchange.h"
#include "platform/CPlatform.h"

#include <QPlainTextEdit>
#include <QTextCursor>

const CDialogTemplate& COutputList::Template()
{
    static const CDialogTemplate t = [] {
        CDialogTemplate d;
        d.id = IDD;
        d.caption = "Output List";
        d.width = 127;
        d.height = 223;
        d.fontName = "MS Shell Dlg";
        d.fontPoints = 8;
        d.controls = {
            {IDOK, ControlKind::DefPushButton, "OK", 7, 202, 50, 14},
            {IDC_COPY, ControlKind::PushButton, "Copy", 70, 202, 50, 14},
            {IDC_TEXT, ControlKind::Edit, "", 7, 7, 113, 186, CS_MULTILINE | CS_READONLY},
        };
        return d;
    }();
    return t;
}

COutputList::COutputList() : CDialog(Template(), nullptr)
{
    MapClicked(IDC_COPY, [this] { OnCopy(); });
}

void COutputList::DoDataExchange(CDataExchange& dx)
{
    dx.Text(IDC_TEXT, m_text);
}

void COutputList::OnCopy()
{
    auto* edit = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_TEXT));
    if (edit) {
        edit->selectAll();
        edit->ensureCursorVisible();
    }
    // The text itself, not the edit's copy of it, which would have turned the
    // CR LF line ends into bare line feeds. Nothing is said when the clipboard
    // cannot be had: the list is still there to copy again.
    CPlatform::Get().SetClipboardText(m_text);
    if (edit) {
        QTextCursor cursor = edit->textCursor();
        cursor.clearSelection();
        edit->setTextCursor(cursor);
        edit->ensureCursorVisible();
    }
}
