#pragma once

class CKordaneDlg;
class QWidget;

// The application: parses the command line, writes or removes the desktop
// registration, serves "Kordane.Application" when started for automation, and
// runs the main dialog until it closes.
class CKordaneApp {
public:
    // The viewer's whole run after the batch forms: --help, --version, an
    // unknown option, --register and --unregister end at once without a
    // display; without a display the viewer ends with one line and exit code 1;
    // everything else makes the QApplication and runs InitInstance. Returns the
    // process exit code.
    static int Run(int argc, char** argv);

    // Runs the main dialog with a QApplication in place. Returns the exit code
    // (0 after the dialog closed, 1 when the automation service could not start).
    int InitInstance(int argc, char** argv);

    // The "?" button: the program's help window, modal to parent.
    static void OnHelp(QWidget* parent);

    // The application lock held by the automation object. When the last lock
    // goes while the dialog has been closed (and so only hidden), the dialog
    // ends and with it the program.
    static void LockApp();
    static void UnlockApp();
    static int LockCount();

    // The running main dialog (null before it is made and after it ends).
    static CKordaneDlg* MainDialog();
    static void SetMainDialog(CKordaneDlg* dialog);

private:
    static int s_lockCount;
    static CKordaneDlg* s_mainDialog;
};
