// "Make AVI" on the main dialog: the properties dialog, then the recording.
#include "app/CSettings.h"
#include "app/KordaneDlgFixture.h"
#include "movie/CVideoProps.h"
#include "movie/MovieFileCheck.h"

#include <QLineEdit>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// A test first queues its answers for the file and compressor dialogs, then arms AnswerProperties,
// and clicks last: the click stays inside the modal dialog until that is closed, so whatever
// should answer it must already be waiting.
class MakeAviTest : public KordaneDlgFixture {
protected:
    void SetUp() override
    {
        KordaneDlgFixture::SetUp();
        // The tests compare the whole list of filters and rely on the answers they queue
        // themselves, so entries from an earlier test must go.
        P().saveFiles.clear();
        P().saveFilters.clear();
        P().compressors.clear();
        Open();
    }

    // Answers the properties dialog when it comes up: fills it in, then OK or Cancel.
    void AnswerProperties(std::function<void(CVideoProps&)> fill, int button)
    {
        // The timer fires only once an event loop runs, here the modal dialog's own. fill and
        // button are captured by copy because this method has returned by then.
        QTimer::singleShot(0, [this, fill, button] {
            auto* props = qobject_cast<CVideoProps*>(QApplication::activeModalWidget());
            if (!props) {
                // Another widget, or none, is the active modal one so far: try again in 10 ms.
                QTimer::singleShot(10, [this, fill, button] { AnswerProperties(fill, button); });
                return;
            }
            m_propsSeen = true;
            m_propsTitle = props->windowTitle().toStdString();
            fill(*props);
            props->SendCommand(button);
        });
    }

    // Make AVI with a short movie, the file dialog answered with file
    // (nullopt: Cancel).
    void MakeShortMovie(const std::optional<std::string>& file)
    {
        P().saveFiles.push_back(file);
        P().compressors.push_back(VideoCompressor::Rle8);
        // Control 1015 takes the number of frames; ten keep the recording short.
        AnswerProperties(
            [](CVideoProps& props) { qobject_cast<QLineEdit*>(props.GetDlgItem(1015))->setText("10"); },
            IDOK);
        Click(CKordaneDlg::IDC_MAKEAVI);
    }

    // Set only when the dialog was really answered, so a test can tell a cancelled dialog from one
    // that never came up.
    bool m_propsSeen = false;
    std::string m_propsTitle;
};

TEST_F(MakeAviTest, CancelInThePropertiesDoesNothingElse)
{
    Graph().SetRotationMode(RotationMode::AutoY);
    const int timer = Graph().SpinTimer();
    AnswerProperties([](CVideoProps&) {}, IDCANCEL);
    Click(CKordaneDlg::IDC_MAKEAVI);
    EXPECT_TRUE(m_propsSeen);
    EXPECT_EQ(m_propsTitle, "Movie properties");
    // A file dialog that is shown leaves its filter in this list, so an empty list means it was
    // not reached.
    EXPECT_TRUE(P().saveFilters.empty());
    EXPECT_EQ(Graph().SpinTimer(), timer); // the spin goes on
    // Without this, the equality above would also hold for a graph that was not spinning, with 0
    // on both sides.
    EXPECT_NE(timer, 0);
}

TEST_F(MakeAviTest, CancelInTheFileDialogStopsTheSpinAndKeepsTheView)
{
    Graph().SetRotationMode(RotationMode::AutoY);
    P().saveFiles.push_back(std::nullopt);
    AnswerProperties([](CVideoProps&) {}, IDOK);
    Click(CKordaneDlg::IDC_MAKEAVI);
    const float angleX = Graph().Scene().m_fAngleX, angleY = Graph().Scene().m_fAngleY;
    EXPECT_EQ(P().saveFilters, std::vector<std::string>{"AVI Files (*.avi)|*.avi||"});
    EXPECT_TRUE(P().messages.empty());
    EXPECT_EQ(Graph().SpinTimer(), 0);
    EXPECT_EQ(Graph().GetRotationMode(), RotationMode::AutoY);
    EXPECT_EQ(Graph().Scene().m_fAngleX, angleX);
    EXPECT_EQ(Graph().Scene().m_fAngleY, angleY);
}

TEST_F(MakeAviTest, RecordsWithThePropertiesGiven)
{
    const std::string path = (m_dir / "dialog.avi").string();
    P().saveFiles.push_back(path);
    P().compressors.push_back(VideoCompressor::Rle8);
    const float angleX = Graph().Scene().m_fAngleX, angleY = Graph().Scene().m_fAngleY;
    AnswerProperties(
        [](CVideoProps& props) {
            qobject_cast<QLineEdit*>(props.GetDlgItem(1015))->setText("10");
            qobject_cast<QLineEdit*>(props.GetDlgItem(1014))->setText("5");
            props.CheckRadio(1016, 1);
        },
        IDOK);
    Click(CKordaneDlg::IDC_MAKEAVI);

    EXPECT_TRUE(P().messages.empty());
    // Axis "Z" turns the X angle a whole turn: the same view (10 degrees comes
    // back as -350, fmod keeping the sign of the sum).
    EXPECT_NEAR(std::remainder(Graph().Scene().m_fAngleX - angleX, 360.0f), 0.0f, 1e-3f);
    // The raw angles differ by a full 360, 10 against -350, which shows that the turn was made and
    // the view not just left alone.
    EXPECT_NE(Graph().Scene().m_fAngleX, angleX);
    EXPECT_EQ(Graph().Scene().m_fAngleY, angleY);
    auto probe = MovieFileCheck::Probe(path);
    // Probe adds the error key only on trouble; for a missing key the map's [] gives an empty
    // string.
    EXPECT_EQ(probe["error"], "");
    EXPECT_EQ(probe["codec_name"], "msrle");
    EXPECT_EQ(probe["nb_read_frames"], "10");
    EXPECT_EQ(probe["r_frame_rate"], "5/1");
    // Integer division rounds the width down to a multiple of 4: 401 / 4 * 4 is 400.
    EXPECT_EQ(probe["width"], std::to_string(Graph().ClientSize().width() / 4 * 4));
    EXPECT_EQ(probe["height"], std::to_string(Graph().ClientSize().height()));
}

TEST_F(MakeAviTest, TheFileDialogStartsInTheFolderOfTheLastMovieAlsoAfterARestart)
{
    const std::filesystem::path movies = m_dir / "movies";
    std::filesystem::create_directory(movies);
    const std::string first = (movies / "first.avi").string();

    // An empty configuration: the dialog starts where it always has.
    MakeShortMovie(first);
    EXPECT_TRUE(P().messages.empty());
    EXPECT_EQ(MovieFileCheck::Probe(first)["nb_read_frames"], "10");
    MakeShortMovie(std::nullopt);
    Open(); // settings read back from the file
    MakeShortMovie(std::nullopt);
    // One entry for each file dialog shown: nothing remembered, remembered by the running dialog,
    // read back after reopening. The cancelled ones count too.
    EXPECT_EQ(P().saveFolders, (std::vector<std::string>{"", movies.string(), movies.string()}));
    CSettings settings;
    ASSERT_TRUE(settings.Load());
    EXPECT_EQ(settings.m_lastFolders["saveMovie"], movies.string());
    // The folder is the movie's own: saving a picture keeps to its own folder.
    P().saveFiles.push_back(std::nullopt);
    m_dlg->OnSavePicture();
    ASSERT_EQ(P().saveFolders.size(), 4u);
    EXPECT_EQ(P().saveFolders[3], "");
}

TEST_F(MakeAviTest, ACancelledFileDialogLeavesTheFolderAsItWas)
{
    MakeShortMovie(std::nullopt);
    Open();
    MakeShortMovie(std::nullopt);
    EXPECT_EQ(P().saveFolders, (std::vector<std::string>{"", ""}));
    CSettings settings;
    settings.Load();
    // count looks without adding the key, which [] would do.
    EXPECT_EQ(settings.m_lastFolders.count("saveMovie"), 0u);
}

} // namespace
