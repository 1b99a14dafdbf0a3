/*
 * Takes the application lock before linking to the main dialog, and clears the dialog's pointer
 * back before giving the lock up.
 */
#include "app/CKordaneDlgAutoProxy.h"

#include "app/CKordaneApp.h"
#include "app/CKordaneDlg.h"

CKordaneDlgAutoProxy::CKordaneDlgAutoProxy()
{
    CKordaneApp::LockApp();
    if (CKordaneDlg* dialog = CKordaneApp::MainDialog()) {
        m_dialog = dialog;
        dialog->m_autoProxy = this;
    }
}

CKordaneDlgAutoProxy::~CKordaneDlgAutoProxy()
{
    if (m_dialog)
        m_dialog->m_autoProxy = nullptr;
    CKordaneApp::UnlockApp();
}
