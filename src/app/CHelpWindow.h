#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

// The window of the "?" button: what the program does, the feature file format,
// the command line, and every control of the main dialog with its help text.
class CHelpWindow : public QDialog {
    Q_OBJECT

public:
    explicit CHelpWindow(QWidget* parent = nullptr);

    // The page shown, as HTML; built from the same help texts as the tooltips.
    static QString HelpHtml();

    QTextBrowser* m_browser = nullptr;
};
