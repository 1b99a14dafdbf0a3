#pragma once

#include "app/CKordaneDlg.h"
#include "app/COutputList.h"
#include "graph/CGLSelectableScatterGraph.h"
#include "support/GuiTestEnvironment.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

// A shown main dialog with the default data, the scripted platform cleared,
// and a temporary folder for feature files.
class KordaneDlgFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ResetPlatform();
        char pattern[] = "/tmp/kordane-app-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }

    void TearDown() override
    {
        m_dlg.reset();
        std::filesystem::remove_all(m_dir);
    }

public:
    static CScriptedPlatform& P() { return GuiTestEnvironment::Platform(); }

    static void ResetPlatform()
    {
        CScriptedPlatform& p = P();
        p.messages.clear();
        p.answers.clear();
        p.openFiles.clear();
        p.saveFiles.clear();
        p.openFolders.clear();
        p.saveFolders.clear();
        p.saveFilters.clear();
        p.colours.clear();
        p.colourDialogInitials.clear();
        p.clipboardDibOut.reset();
        p.lists.clear();
        p.listChoices.clear();
    }

    // Makes (or remakes) the dialog, loading startFile when given.
    void Open(const std::string& startFile = "")
    {
        m_dlg.reset();
        m_dlg = std::make_unique<CKordaneDlg>();
        m_dlg->m_startFile = startFile;
        ASSERT_TRUE(m_dlg->Create());
        m_dlg->show();
        m_dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_dlg.get()));
    }

    std::string WriteFile(const std::string& name, const std::string& text)
    {
        const std::filesystem::path path = m_dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    CGLSelectableScatterGraph& Graph() { return *m_dlg->m_graph; }
    QWidget* Item(int id) { return m_dlg->GetDlgItem(id); }
    QLineEdit* Edit(int id) { return qobject_cast<QLineEdit*>(Item(id)); }
    std::string Text(int id) { return m_dlg->GetDlgItemText(id); }

    // Types text into an edit as a user would: focus it, replace its text.
    void Type(int id, const std::string& text)
    {
        QLineEdit* edit = Edit(id);
        ASSERT_NE(edit, nullptr);
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(text));
    }

    // Moves the focus to the Load button, so the edit that had it loses it.
    void Leave() { Item(CKordaneDlg::IDC_LOAD)->setFocus(Qt::TabFocusReason); }

    void Click(int id)
    {
        QWidget* w = Item(id);
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(4, w->height() / 2));
    }

    // Presses "List cols" and hands the Output List dialog, once it runs
    // modally, to inspect; then closes it with OK.
    void ListColours(const std::function<void(COutputList&)>& inspect)
    {
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* list = qobject_cast<COutputList*>(QApplication::activeModalWidget());
            if (list == nullptr || !list->isVisible())
                return;
            poll.stop();
            seen = true;
            inspect(*list);
            QTest::mouseClick(list->GetDlgItem(IDOK), Qt::LeftButton);
        });
        poll.start();
        Click(CKordaneDlg::IDC_LISTCOLS);
        EXPECT_TRUE(seen) << "List cols opened no Output List dialog";
    }

    // Waits until no program owns the service name on the session bus: test
    // processes run side by side may each serve it for a moment.
    static bool WaitForFreeServiceName(const char* name, int milliseconds = 20000)
    {
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        return bus && QTest::qWaitFor([&] { return !bus->isServiceRegistered(name).value(); }, milliseconds);
    }

    std::unique_ptr<CKordaneDlg> m_dlg;
    std::filesystem::path m_dir;
};
