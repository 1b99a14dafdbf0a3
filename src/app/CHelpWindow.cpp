/*
 * Builds a dialog around one HTML page and a Close button. The constructor asks HelpHtml for the
 * finished page once and hands it to the browser widget. HelpHtml needs no window: it joins fixed
 * sections in reading order, then adds one table row for each entry of the main dialog's help
 * list, so a new entry there appears here without a change to this code.
 */
#include "app/CHelpWindow.h"

#include "app/CKordaneArt.h"
#include "app/HelpTexts.h"

#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QVBoxLayout>

CHelpWindow::CHelpWindow(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Kordane Help");
    setWindowIcon(CKordaneArt::AppIcon());
    m_browser = new QTextBrowser(this);
    // Clicking a link must not make the browser load another page in place of the help.
    m_browser->setOpenLinks(false);
    m_browser->setHtml(HelpHtml());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // A Close button has the reject role, so the box emits rejected and not accepted when it is
    // pressed.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Giving the layout this dialog as parent installs it, and the dialog deletes its child
    // widgets when it is destroyed.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_browser);
    layout->addWidget(buttons);
    resize(640, 560);
}

QString CHelpWindow::HelpHtml()
{
    QString html;
    html += "<h2>Kordane</h2>"
            "<p>Kordane shows multi-dimensional point data as a 3-D scatter plot. Load a table of numbers "
            "from a file (Load, or drop the file on the window, or name it on the command line) or paste "
            "it from the clipboard, choose which dimensions lie on the X, Y and Z axes and which one, if "
            "any, colours the points, then turn the plot with the mouse or let it spin.</p>"
            "<p>You can select points by drawing round them (Make), zoom to the selection, recolour it, "
            "click a point to read its values or take its colour, copy the picture to the clipboard, "
            "list the point colours, and record one turn of the plot as an AVI movie.</p>";
    // The sample has to agree with the rules above it: x is outside the listed characters, so the
    // first line is a header, and the two lines after it hold 3 numbers each, which makes 3 × 2 =
    // 6.
    html += "<h3>The feature file</h3>"
            "<p>A plain text table: one point per line, one value per dimension, the values separated by "
            "commas, blanks or tabs. Lines before the first line of numbers are header lines and are "
            "skipped: a header line holds some character other than white space, the digits and "
            "<tt>+ - . , e E</tt>. Every line after the first line of numbers is one more point, and the "
            "file must hold exactly (dimensions &times; points) numbers. Numbers use a decimal point.</p>"
            "<pre>x y z\n1.5, 2, -3e-1\n0.25 4 7</pre>"
            "<p>This file has one header line, 3 dimensions and 2 points.</p>";
    html += "<h3>Command line</h3>"
            "<table cellpadding=\"3\">"
            "<tr><td><tt>kordane [FILE]</tt></td><td>start, loading FILE if given</td></tr>"
            "<tr><td><tt>kordane --register</tt></td><td>register the D-Bus service and the desktop entry, "
            "then end</td></tr>"
            "<tr><td><tt>kordane --unregister</tt></td><td>remove them again, then end</td></tr>"
            "<tr><td><tt>kordane --automation</tt></td><td>start as the D-Bus service "
            "Kordane.Application</td></tr>"
            "</table>";
    html += "<h3>The controls</h3><p>Rest the mouse pointer on a control to see its tip.</p>"
            "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">";
    // Both texts are escaped so that a & or < in them shows as typed, and both go into a single
    // arg call so that a %2 inside the first is not taken for a placeholder.
    for (const HelpTexts::Entry& entry : HelpTexts::kMainDialog)
        html += QString("<tr><td><b>%1</b></td><td>%2</td></tr>")
                    .arg(QString::fromUtf8(entry.control).toHtmlEscaped(),
                         QString::fromUtf8(entry.text).toHtmlEscaped());
    html += "</table>";
    return html;
}
