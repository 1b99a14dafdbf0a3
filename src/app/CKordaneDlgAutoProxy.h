#pragma once

class CKordaneDlg;

// The automation object: exists while a client holds "Kordane.Application".
// It takes the application lock for its lifetime and links itself to the main
// dialog both ways, so that closing the dialog only hides it.
class CKordaneDlgAutoProxy {
public:
    CKordaneDlgAutoProxy();
    ~CKordaneDlgAutoProxy();
    CKordaneDlgAutoProxy(const CKordaneDlgAutoProxy&) = delete;
    CKordaneDlgAutoProxy& operator=(const CKordaneDlgAutoProxy&) = delete;

    CKordaneDlg* m_dialog = nullptr; // the dialog this object is attached to, or null
};
