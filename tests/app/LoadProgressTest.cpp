// Long loads and pastes of the main dialog show their progress with Cancel;
// Cancel at any point leaves the data, colours, ranges and dimension choices
// exactly as they were, with no message.
#include "KordaneDlgFixture.h"

#include "data/Hdf5Files.h"
#include "data/PlotArrays.h"

#include <QUrl>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

const char kTooFew[] = "Error reading feature file, too few numbers, or non-number in file";

// Everything a load could change, as the dialog, its controls and the graph hold it.
struct Seen {
    std::vector<float> table;
    int dims = 0, points = 0;
    std::vector<int> chosen; // x, y, z, colour
    std::vector<float> plotted;
    std::vector<COLORREF> colours;
    std::vector<float> ranges;
    std::vector<std::string> texts;
    int graphPoints = 0;
};

void ExpectSame(const Seen& got, const Seen& want)
{
    EXPECT_EQ(got.dims, want.dims);
    EXPECT_EQ(got.points, want.points);
    EXPECT_EQ(got.table, want.table);
    EXPECT_EQ(got.chosen, want.chosen);
    EXPECT_EQ(got.plotted, want.plotted);
    EXPECT_EQ(got.colours, want.colours);
    EXPECT_EQ(got.ranges, want.ranges);
    EXPECT_EQ(got.texts, want.texts);
    EXPECT_EQ(got.graphPoints, want.graphPoints);
}

class LoadProgressTest : public KordaneDlgFixture {
protected:
    void SetUp() override
    {
        KordaneDlgFixture::SetUp();
        P().progress.clear();
        P().cancelProgressAt.reset();
        P().clipboardIn = ClipboardText{};
    }

    void TearDown() override
    {
        P().progress.clear();
        P().cancelProgressAt.reset();
        KordaneDlgFixture::TearDown();
    }

    Seen Look()
    {
        Seen seen;
        const PlotData& data = m_dlg->m_data;
        seen.dims = data.Table().dimCount;
        seen.points = data.Table().pointCount;
        for (const auto& column : data.Table().columns)
            seen.table.insert(seen.table.end(), column.begin(), column.end());
        const PlotData::Dimensions& chosen = data.Chosen();
        seen.chosen = {chosen.x, chosen.y, chosen.z, chosen.colour};
        for (const PlotPoint& p : data.Points())
            seen.plotted.insert(seen.plotted.end(), {p.x, p.y, p.z});
        seen.colours = data.Colours();
        const CGLSelectableScatterGraph& g = Graph();
        seen.ranges = {g.Scene().m_fMinX, g.Scene().m_fMaxX, g.Scene().m_fMinY,
                       g.Scene().m_fMaxY, g.Scene().m_fMinZ, g.Scene().m_fMaxZ};
        seen.graphPoints = int(g.Scene().PointCount());
        for (const int id : {CKordaneDlg::IDC_NUMPOINTS, CKordaneDlg::IDC_NUMDIM, CKordaneDlg::IDC_DIMX,
                             CKordaneDlg::IDC_DIMY, CKordaneDlg::IDC_DIMZ, CKordaneDlg::IDC_DIMCOL,
                             CKordaneDlg::IDC_MINX, CKordaneDlg::IDC_MAXX, CKordaneDlg::IDC_MINY,
                             CKordaneDlg::IDC_MAXY, CKordaneDlg::IDC_MINZ, CKordaneDlg::IDC_MAXZ})
            seen.texts.push_back(Text(id));
        return seen;
    }

    // A table of 5 dimensions on dimensions 3, 4, 5, coloured by 2, one point
    // coloured by hand, and X's range typed in.
    void LoadEarlierTable()
    {
        std::string text = "a b c d e\n";
        for (int i = 0; i < 30; ++i)
            for (int d = 0; d < 5; ++d)
                text += std::to_string(i * (d + 1) - 40) + (d == 4 ? "\n" : " ");
        ASSERT_TRUE(m_dlg->ReadFeatureFile(WriteFile("earlier.txt", text)));
        m_dlg->UpdatePlotPoints(3, 4, 5);
        m_dlg->UpdatePointColours(2);
        const std::vector<int> flags = {0, 0, 1};
        m_dlg->m_data.ColourSelection(flags, 0x00ABCDEF);
        Click(CKordaneDlg::IDC_AUTOX);
        Type(CKordaneDlg::IDC_MINX, "-77");
        Leave();
        ASSERT_EQ(Graph().Scene().m_fMinX, -77.0f);
        ASSERT_TRUE(P().messages.empty());
        P().progress.clear();
    }

    // About 70 kB in 256-byte blocks on two threads: hundreds of steps.
    std::string LargerFile()
    {
        std::string text = "x y z w\n";
        for (int i = 0; i < 3000; ++i)
            text +=
                std::to_string(i) + " " + std::to_string(i * 0.25) + " " + std::to_string(-i) + " 1.5e3\n";
        return WriteFile("larger.txt", text);
    }

    void ShowProgressAtOnce()
    {
        m_dlg->m_load.m_progressDelay = 0;
        m_dlg->m_load.m_readerOptions.blockSize = 256;
        m_dlg->m_load.m_readerOptions.threads = 2;
    }
};

// Cancel before the scan, while the lines are counted, while the numbers are
// read and at the very end.
const int kCancelPoints[] = {0, 250, 750, 1000};

} // namespace

TEST_F(LoadProgressTest, CancelledLoadKeepsTheEarlierTableExactly)
{
    Open();
    LoadEarlierTable();
    const Seen before = Look();
    const std::string path = LargerFile();
    ShowProgressAtOnce();
    for (const int at : kCancelPoints) {
        SCOPED_TRACE(testing::Message() << "Cancel at " << at);
        P().progress.clear();
        P().cancelProgressAt = at;
        EXPECT_FALSE(m_dlg->ReadFeatureFile(path));
        ASSERT_EQ(P().progress.size(), 1u);
        EXPECT_TRUE(P().progress[0].cancelled);
        EXPECT_TRUE(P().progress[0].ended);
        EXPECT_GE(P().progress[0].values.back(), at);
        EXPECT_TRUE(P().messages.empty());
        ExpectSame(Look(), before);
        EXPECT_EQ(Graph().Scene().m_points.data(), m_dlg->m_data.Points().data());
        EXPECT_EQ(Graph().Scene().m_colours.data(), m_dlg->m_data.Colours().data());
    }
    // Cancelled while counting, the progress went through several steps.
    P().progress.clear();
    P().cancelProgressAt = 250;
    m_dlg->ReadFeatureFile(path);
    ASSERT_EQ(P().progress.size(), 1u);
    EXPECT_GT(P().progress[0].values.size(), 5u);

    // Without Cancel the same load takes the new table.
    P().progress.clear();
    P().cancelProgressAt.reset();
    EXPECT_TRUE(m_dlg->ReadFeatureFile(path));
    ASSERT_EQ(P().progress.size(), 1u);
    EXPECT_FALSE(P().progress[0].cancelled);
    EXPECT_TRUE(P().progress[0].ended);
    EXPECT_EQ(P().progress[0].values.back(), P().progress[0].maximum);
    EXPECT_EQ(Text(CKordaneDlg::IDC_NUMPOINTS), "3000");
    EXPECT_EQ(Text(CKordaneDlg::IDC_NUMDIM), "4");
    EXPECT_TRUE(P().messages.empty());
}

// Cancel in the list of an HDF5 file's tables, on every road a file comes
// by, is a cancelled load: nothing changes and nothing is said.
TEST_F(LoadProgressTest, CancelInTheChoiceOfTablesKeepsTheEarlierTableExactly)
{
    Open();
    LoadEarlierTable();
    const std::string file = (m_dir / "runs.h5").string();
    const double values[] = {1, 2, 3, 4};
    ASSERT_TRUE(Hdf5Files::Write(file, true, "/m", {2, 2}, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, values));
    ASSERT_TRUE(Hdf5Files::Write(file, false, "/n", {2, 2}, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, values));
    const std::vector<CSettings::RecentFile> recent = m_dlg->m_settings.m_recentFiles;
    const Seen before = Look();
    struct Road {
        const char* name;
        std::function<void()> load;
    };
    const Road roads[] = {
        {"Load",
         [&] {
             P().openFiles.push_back(file);
             Click(CKordaneDlg::IDC_LOAD);
         }},
        {"drop", [&] { m_dlg->OnDropFile(QUrl::fromLocalFile(QString::fromStdString(file))); }},
        {"command line or an old recent file", [&] { EXPECT_FALSE(m_dlg->ReadFeatureFile(file)); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        P().lists.clear();
        P().listChoices = {std::nullopt};
        road.load();
        EXPECT_EQ(P().lists.size(), 1u);
        EXPECT_TRUE(P().messages.empty());
        EXPECT_TRUE(P().progress.empty());
        ExpectSame(Look(), before);
        EXPECT_EQ(m_dlg->m_settings.m_recentFiles, recent);
    }

    // Cancel while the file's tables are still being listed: no list at all.
    ShowProgressAtOnce();
    P().cancelProgressAt = 0;
    P().lists.clear();
    EXPECT_FALSE(m_dlg->ReadFeatureFile(file));
    EXPECT_TRUE(P().lists.empty());
    EXPECT_TRUE(P().messages.empty());
    ASSERT_EQ(P().progress.size(), 1u);
    EXPECT_TRUE(P().progress[0].cancelled);
    EXPECT_TRUE(P().progress[0].ended);
    ExpectSame(Look(), before);
    EXPECT_EQ(m_dlg->m_settings.m_recentFiles, recent);
}

TEST_F(LoadProgressTest, CancelledPasteKeepsTheEarlierTableExactly)
{
    Open();
    LoadEarlierTable();
    const Seen before = Look();
    // About 3 MB of pasted cells: several steps in each pass.
    P().clipboardIn.status = ClipboardText::Status::Ok;
    P().clipboardIn.text = "p\tq\r\n";
    for (int i = 0; i < 250000; ++i)
        P().clipboardIn.text += std::to_string(i) + "\t" + std::to_string(i % 977) + "\r\n";
    ShowProgressAtOnce();
    for (const int at : kCancelPoints) {
        SCOPED_TRACE(testing::Message() << "Cancel at " << at);
        P().progress.clear();
        P().cancelProgressAt = at;
        Click(CKordaneDlg::IDC_PASTE);
        ASSERT_EQ(P().progress.size(), 1u);
        EXPECT_TRUE(P().progress[0].cancelled);
        EXPECT_TRUE(P().progress[0].ended);
        EXPECT_TRUE(P().messages.empty());
        ExpectSame(Look(), before);
    }
    P().progress.clear();
    P().cancelProgressAt.reset();
    Click(CKordaneDlg::IDC_PASTE);
    EXPECT_EQ(Text(CKordaneDlg::IDC_NUMPOINTS), "250000");
    EXPECT_TRUE(P().messages.empty());
}

TEST_F(LoadProgressTest, QuickLoadShowsNoProgress)
{
    Open();
    // The real delay: a small file is read long before it.
    EXPECT_TRUE(m_dlg->ReadFeatureFile(WriteFile("small.txt", "1 2 3\n4 5 6\n")));
    EXPECT_TRUE(P().progress.empty());
    EXPECT_EQ(Text(CKordaneDlg::IDC_NUMPOINTS), "2");
    // Many steps, all inside a long delay, show nothing either.
    m_dlg->m_load.m_progressDelay = 3600;
    m_dlg->m_load.m_readerOptions.blockSize = 256;
    EXPECT_TRUE(m_dlg->ReadFeatureFile(LargerFile()));
    EXPECT_TRUE(P().progress.empty());
    EXPECT_EQ(Text(CKordaneDlg::IDC_NUMPOINTS), "3000");
}

TEST_F(LoadProgressTest, FailureStillShowsItsMessageAndTheDefaultData)
{
    Open();
    LoadEarlierTable();
    ShowProgressAtOnce();
    EXPECT_FALSE(m_dlg->ReadFeatureFile(WriteFile("bad.txt", "1 2\n3 x\n")));
    ASSERT_EQ(P().progress.size(), 1u);
    EXPECT_FALSE(P().progress[0].cancelled);
    EXPECT_TRUE(P().progress[0].ended);
    EXPECT_EQ(P().MessageTexts(), std::vector<std::string>{kTooFew});
    EXPECT_EQ(Text(CKordaneDlg::IDC_NUMPOINTS), "4");
    EXPECT_EQ(Text(CKordaneDlg::IDC_NUMDIM), "3");
    EXPECT_EQ(m_dlg->m_data.Colours(), std::vector<COLORREF>(std::begin(PlotArrays::kDefaultColours),
                                                             std::end(PlotArrays::kDefaultColours)));
}
