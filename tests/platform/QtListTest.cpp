// The real list dialog (CQtPlatform::ChooseFromList) under a virtual X
// server: what it shows, and OK, a double click and Cancel as a user gives them.
#include "platform/CQtPlatform.h"
#include "support/GuiTestEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs ChooseFromList and, once its dialog is up, hands it to act.
bool Choose(const std::vector<std::string>& entries, std::size_t& chosen,
            const std::function<void(QDialog&, QListWidget&)>& act, bool& seen)
{
    // Stays false if no dialog ever came up, so the caller can tell that act was not run.
    seen = false;
    QTimer poll;
    poll.setInterval(10);
    // ChooseFromList returns only when its dialog closes, so the user's part must run from inside
    // the dialog's event loop. The timer is therefore started before the call and polls until a
    // visible modal dialog is there.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible())
            return;
        // Stopped before act, because the simulated input can process events and would let the
        // timer call act a second time.
        poll.stop();
        auto* list = dialog->findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        seen = true;
        act(*dialog, *list);
    });
    poll.start();
    CQtPlatform platform;
    return platform.ChooseFromList("Load", "runs.h5 holds several tables. Choose the one to load:", entries,
                                   chosen);
}

// Null when the dialog has no button box or the box lacks that button.
QPushButton* Button(QDialog& dialog, QDialogButtonBox::StandardButton which)
{
    auto* box = dialog.findChild<QDialogButtonBox*>();
    return box != nullptr ? box->button(which) : nullptr;
}

TEST(QtList, ShowsTheEntriesAndAnswersAsTheUserDoes)
{
    // The last entry has non-ASCII letters as UTF-8 bytes. Its literal is split after \x9F because
    // the following e would otherwise be read as another hex digit.
    const std::vector<std::string> entries = {"/a  (4 points, 2 dimensions)",
                                              "/b/c  (2 points, 3 dimensions)",
                                              "/Gr\xC3\xB6\xC3\x9F"
                                              "e  (1 point, 1 dimension)"};
    struct Row {
        const char* name;
        std::function<void(QDialog&, QListWidget&)> act;
        bool ok;
        std::size_t chosen;
    };
    // Rows that end in refusal expect 7, the value chosen holds before the call, since a cancelled
    // dialog must leave it alone.
    const Row rows[] = {
        {"OK on the first entry, as shown",
         [](QDialog& d, QListWidget&) { QTest::mouseClick(Button(d, QDialogButtonBox::Ok), Qt::LeftButton); },
         true, 0},
        {"another entry clicked, then OK",
         [](QDialog& d, QListWidget& list) {
             QListWidgetItem* item = list.item(2);
             // Item rectangles are in viewport coordinates, so the click goes to the viewport and
             // not to the list itself.
             QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(item).center());
             QTest::mouseClick(Button(d, QDialogButtonBox::Ok), Qt::LeftButton);
         },
         true, 2},
        {"a double click chooses",
         [](QDialog&, QListWidget& list) {
             const QPoint at = list.visualItemRect(list.item(1)).center();
             QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
         },
         true, 1},
        {"keys: Down and Return",
         [](QDialog&, QListWidget& list) {
             // The list opens on row 0, so one Down reaches row 1 and Return accepts it.
             QTest::keyClick(&list, Qt::Key_Down);
             QTest::keyClick(&list, Qt::Key_Return);
         },
         true, 1},
        {"Cancel",
         [](QDialog& d, QListWidget& list) {
             // Selecting another row first shows that a selection does not reach chosen when the
             // dialog is cancelled.
             list.setCurrentRow(2);
             QTest::mouseClick(Button(d, QDialogButtonBox::Cancel), Qt::LeftButton);
         },
         false, 7},
        {"Escape", [](QDialog&, QListWidget& list) { QTest::keyClick(&list, Qt::Key_Escape); }, false, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // 7 is no valid index for three entries, so an untouched value cannot be mistaken for a
        // choice.
        std::size_t chosen = 7;
        bool seen = false;
        std::vector<std::string> shown;
        std::string title, label;
        const bool ok = Choose(
            entries, chosen,
            [&](QDialog& d, QListWidget& list) {
                // The texts are copied while the dialog is open and compared after the call has
                // returned.
                title = d.windowTitle().toStdString();
                label = d.findChild<QLabel*>()->text().toStdString();
                for (int i = 0; i < list.count(); ++i)
                    shown.push_back(list.item(i)->text().toStdString());
                // Checked before act can move the selection; the plain OK row depends on it.
                EXPECT_EQ(list.currentRow(), 0);
                row.act(d, list);
            },
            seen);
        ASSERT_TRUE(seen);
        EXPECT_EQ(ok, row.ok);
        EXPECT_EQ(chosen, row.chosen);
        EXPECT_EQ(title, "Load");
        EXPECT_EQ(label, "runs.h5 holds several tables. Choose the one to load:");
        EXPECT_EQ(shown, entries);
    }
}

TEST(QtList, NoEntriesIsNoChoice)
{
    CQtPlatform platform;
    std::size_t chosen = 3;
    // No timer is set up here to close a dialog, so the call has to return on its own.
    EXPECT_FALSE(platform.ChooseFromList("Load", "nothing", {}, chosen));
    EXPECT_EQ(chosen, 3u);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
