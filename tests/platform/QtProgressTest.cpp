// The real progress window (CQtPlatform over QProgressDialog) under a virtual
// X server: what it shows, Cancel pressed with the mouse while the job runs,
// and closing.
#include "platform/CQtPlatform.h"
#include "support/GuiTestEnvironment.h"

#include <QApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QProgressDialog* OpenProgress()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<QProgressDialog*>(w))
            return progress;
    return nullptr;
}

TEST(QtProgress, ShowsTheJobAndReportsAPressOfCancel)
{
    CQtPlatform platform;
    platform.BeginProgress("Make AVI", "frame 0 of 40", 40);
    QPointer<QProgressDialog> dialog = OpenProgress();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Make AVI");
    EXPECT_EQ(dialog->labelText(), "frame 0 of 40");
    EXPECT_EQ(dialog->minimum(), 0);
    EXPECT_EQ(dialog->maximum(), 40);
    EXPECT_EQ(dialog->value(), 0);
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);

    platform.SetProgressLabel("frame 3 of 40");
    platform.SetProgress(3);
    EXPECT_EQ(dialog->labelText(), "frame 3 of 40");
    EXPECT_EQ(dialog->value(), 3);
    EXPECT_TRUE(dialog->isVisible()); // Qt shows it once a step has been made
    EXPECT_FALSE(platform.ProgressCancelled());

    // The user clicks Cancel while the job runs; the next step lets the click through.
    auto* cancel = dialog->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    QTimer::singleShot(0, cancel, [cancel] { QTest::mouseClick(cancel, Qt::LeftButton); });
    platform.SetProgress(4);
    EXPECT_TRUE(platform.ProgressCancelled());

    platform.EndProgress();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(OpenProgress(), nullptr);
    EXPECT_FALSE(platform.ProgressCancelled());

    // The next job's window starts uncancelled, also at its last value.
    platform.BeginProgress("Reading", "", 2);
    platform.SetProgress(2);
    EXPECT_FALSE(platform.ProgressCancelled());
    platform.EndProgress();
}

} // namespace
