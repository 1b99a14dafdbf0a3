// An HDF5 file of several tables in the viewer: every road by which a file
// comes in (Load, drop, the command line, the recent files) asks which table
// to show unless one is named, shows the one chosen, and the recent files
// reopen that table without asking.
#include "KordaneDlgFixture.h"
#include "data/Hdf5Files.h"

#include <QAction>
#include <QMenu>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using D = CKordaneDlg;

const double kX[] = {1, 2, 3, 4};
const double kY[] = {5, 6, 7, 8};

class TableChoiceTest : public KordaneDlgFixture {
protected:
    void SetUp() override
    {
        KordaneDlgFixture::SetUp();
        P().lists.clear();
        P().listChoices.clear();
    }
    void TearDown() override
    {
        P().lists.clear();
        P().listChoices.clear();
        KordaneDlgFixture::TearDown();
    }

public:
    // Two tables: "/a" (columns speed and mass, 4 points) and "/b/matrix"
    // (2 points of 2).
    std::string SeveralTables(const std::string& name)
    {
        const std::string path = (m_dir / name).string();
        EXPECT_TRUE(Hdf5Files::Write(path, true, "/b/matrix", {2, 2}, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, kY));
        EXPECT_TRUE(Hdf5Files::Write(path, false, "/a/speed", {4}, H5T_IEEE_F32LE, H5T_NATIVE_DOUBLE, kX));
        EXPECT_TRUE(Hdf5Files::Write(path, false, "/a/mass", {4}, H5T_STD_I32LE, H5T_NATIVE_DOUBLE, kY));
        return path;
    }

    // Opens the dialog with a start file and its table, as the command line gives them.
    void OpenWith(const std::string& file, const std::string& dataset)
    {
        m_dlg.reset();
        m_dlg = std::make_unique<CKordaneDlg>();
        m_dlg->m_startFile = file;
        m_dlg->m_startDataset = dataset;
        ASSERT_TRUE(m_dlg->Create());
        m_dlg->show();
    }

    // The "Recent files" submenu's entries.
    std::vector<QAction*> RecentActions(QMenu& menu)
    {
        std::vector<QAction*> actions;
        for (QAction* action : menu.actions())
            if (action->menu() && action->text() == "Recent &files")
                for (QAction* file : action->menu()->actions())
                    actions.push_back(file);
        return actions;
    }
    std::vector<std::string> RecentMenu()
    {
        std::unique_ptr<QMenu> menu(m_dlg->CreateSystemMenu(nullptr));
        std::vector<std::string> texts;
        for (QAction* action : RecentActions(*menu))
            texts.push_back(action->text().toStdString());
        return texts;
    }
    // Chooses the recent file whose text is caption, as the user does.
    void ChooseRecent(const std::string& caption)
    {
        std::unique_ptr<QMenu> menu(m_dlg->CreateSystemMenu(nullptr));
        for (QAction* action : RecentActions(*menu))
            if (action->text().toStdString() == caption) {
                action->trigger();
                return;
            }
        ADD_FAILURE() << "no recent file " << caption;
    }

    bool ShowsTheMatrix() const
    {
        const FeatureTable& t = m_dlg->m_data.Table();
        return t.pointCount == 2 && t.dimCount == 2 && t.Column(0)[0] == 5.0f && t.Column(1)[1] == 8.0f;
    }
    bool ShowsTheColumns() const
    {
        const FeatureTable& t = m_dlg->m_data.Table();
        return t.pointCount == 4 && t.dimCount == 2 &&
               m_dlg->m_data.Names() == std::vector<std::string>{"mass", "speed"} && t.Column(1)[3] == 4.0f;
    }
};

// Each road asks, listing every table with its size, and shows the one
// chosen, which the recent files then name beside the file.
TEST_F(TableChoiceTest, EveryRoadAsksWhichTableAndShowsTheOneChosen)
{
    struct Road {
        const char* name;
        std::function<void(TableChoiceTest&, const std::string&)> load;
    };
    const Road roads[] = {
        {"Load",
         [](TableChoiceTest& t, const std::string& file) {
             P().openFiles.push_back(file);
             t.Click(D::IDC_LOAD);
         }},
        {"drop",
         [](TableChoiceTest& t, const std::string& file) {
             t.m_dlg->OnDropFile(QUrl::fromLocalFile(QString::fromStdString(file)));
         }},
        {"command line", [](TableChoiceTest& t, const std::string& file) { t.OpenWith(file, ""); }},
    };
    Open();
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const std::string file = SeveralTables(std::string("runs ") + road.name + ".h5");
        ResetPlatform();
        P().lists.clear();
        P().listChoices = {1};
        road.load(*this, file);
        ASSERT_EQ(P().lists.size(), 1u);
        EXPECT_EQ(P().lists[0].caption, "Load");
        EXPECT_EQ(P().lists[0].label,
                  std::string("runs ") + road.name + ".h5 holds several tables. Choose the one to load:");
        EXPECT_EQ(P().lists[0].entries, (std::vector<std::string>{"/a  (4 points, 2 dimensions)",
                                                                  "/b/matrix  (2 points, 2 dimensions)"}));
        EXPECT_TRUE(P().messages.empty());
        EXPECT_TRUE(ShowsTheMatrix());
        EXPECT_EQ(int(Graph().Scene().PointCount()), 2);
        ASSERT_FALSE(RecentMenu().empty());
        EXPECT_EQ(RecentMenu().front(), file + " (/b/matrix)");
    }
}

// A recent file of a chosen table reopens it without asking, even after the
// file was loaded with another table; a file whose own name ends in " (...)"
// is still found; the same file's other table is an entry of its own.
TEST_F(TableChoiceTest, RecentFilesReopenTheTableChosenWithoutAsking)
{
    Open();
    const std::string file = SeveralTables("runs (old).h5");
    const std::string text = WriteFile("plain (b).txt", "1 2 3\n4 5 6\n");
    P().listChoices = {0, 1};
    ASSERT_TRUE(m_dlg->ReadFeatureFile(file));
    ASSERT_TRUE(ShowsTheColumns());
    ASSERT_TRUE(m_dlg->ReadFeatureFile(file));
    ASSERT_TRUE(ShowsTheMatrix());
    ASSERT_TRUE(m_dlg->ReadFeatureFile(text));
    EXPECT_EQ(P().lists.size(), 2u); // the text file asks nothing
    EXPECT_EQ(RecentMenu(), (std::vector<std::string>{text, file + " (/b/matrix)", file + " (/a)"}));

    ChooseRecent(file + " (/a)");
    EXPECT_TRUE(ShowsTheColumns());
    ChooseRecent(file + " (/b/matrix)");
    EXPECT_TRUE(ShowsTheMatrix());
    ChooseRecent(text);
    EXPECT_EQ(m_dlg->m_data.Table().pointCount, 2);
    EXPECT_EQ(m_dlg->m_data.Table().dimCount, 3);
    EXPECT_EQ(P().lists.size(), 2u);
    EXPECT_TRUE(P().messages.empty());
    EXPECT_EQ(RecentMenu(), (std::vector<std::string>{text, file + " (/b/matrix)", file + " (/a)"}));

    // A second start reads the entries back and reopens them the same way.
    Open();
    EXPECT_EQ(RecentMenu(), (std::vector<std::string>{text, file + " (/b/matrix)", file + " (/a)"}));
    ChooseRecent(file + " (/a)");
    EXPECT_TRUE(ShowsTheColumns());
    EXPECT_EQ(P().lists.size(), 2u);

    // A file that went takes all its tables out of the list.
    std::filesystem::remove(file);
    ChooseRecent(file + " (/b/matrix)");
    EXPECT_EQ(P().MessageTexts(), std::vector<std::string>{"Couldn't open file"});
    EXPECT_EQ(RecentMenu(), std::vector<std::string>{text});
    EXPECT_TRUE(ShowsTheColumns()); // the data held stay
}

// --dataset on the command line: the table named is shown without asking; a
// table the file lacks ends in the reader's message and the default data.
TEST_F(TableChoiceTest, CommandLineDatasetIsTakenOrRefused)
{
    const std::string file = SeveralTables("runs.h5");
    OpenWith(file, "/b/matrix");
    EXPECT_TRUE(P().lists.empty());
    EXPECT_TRUE(P().messages.empty());
    EXPECT_TRUE(ShowsTheMatrix());
    EXPECT_EQ(RecentMenu().front(), file + " (/b/matrix)");

    ResetPlatform();
    OpenWith(file, "/nothing/here");
    EXPECT_TRUE(P().lists.empty());
    EXPECT_EQ(P().MessageTexts(),
              std::vector<std::string>{"HDF5 file: no table /nothing/here. Abandoning file."});
    EXPECT_EQ(m_dlg->m_data.Table().pointCount, 4); // the default data
    EXPECT_EQ(m_dlg->m_data.Table().dimCount, 3);
    EXPECT_EQ(Text(D::IDC_NUMPOINTS), "4");
    EXPECT_EQ(RecentMenu().front(), file + " (/b/matrix)");

    // A file of one table needs no name and keeps none in the recent files;
    // a name given for a text file is of no use and is not kept either.
    ResetPlatform();
    const std::string one = (m_dir / "one.h5").string();
    ASSERT_TRUE(Hdf5Files::Write(one, true, "/only", {2, 2}, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, kY));
    OpenWith(one, "");
    EXPECT_TRUE(P().lists.empty());
    EXPECT_TRUE(ShowsTheMatrix());
    const std::string text = WriteFile("plain.txt", "1 2 3\n4 5 6\n");
    OpenWith(text, "/x");
    EXPECT_TRUE(P().messages.empty());
    EXPECT_EQ(RecentMenu()[0], text);
    EXPECT_EQ(RecentMenu()[1], one);
}

} // namespace
