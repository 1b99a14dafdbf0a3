// The colour button's drawing, read back pixel by pixel: the fill, the three
// frame kinds, the caption offsets and the focus rectangle.
#include "controls/CClrButton.h"
#include "platform/CDialog.h"
#include "support/GuiTestEnvironment.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The sides differ, so a drawing that mixed up width and height would put its frame on the wrong
// pixels.
constexpr int W = 30, H = 20;
constexpr COLORREF kRed = RGB(255, 0, 0);

// Gives the pixel as a COLORREF so that it compares directly with the button's colour fields;
// alpha is dropped. The position must lie inside the image: outside it Qt hands back an invalid
// colour whose channels are 0, which would pass for black.
COLORREF At(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return RGB(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()));
}

// Calls DrawItem directly on an image, so the state bits come from the test and no window has to
// be shown.
QImage Draw(CClrButton& button, unsigned state)
{
    QImage image(W, H, QImage::Format_RGB32);
    // A new QImage holds undefined pixels. Magenta is none of the colours looked for in these
    // tests, so a pixel the button leaves undrawn cannot match by chance.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    button.DrawItem(painter, QRect(0, 0, W, H), state);
    return image;
}

// Distinct frame colours, so that each ring can be told apart.
void Paint(CClrButton& button)
{
    button.m_clrHighlight = RGB(250, 250, 250);
    button.m_clrLight = RGB(220, 220, 220);
    button.m_clrShadow = RGB(120, 120, 120);
    button.m_clrDarkShadow = RGB(40, 40, 40);
    // SetColour overwrites this field, so Paint has to run after it wherever the disabled face is
    // checked.
    button.m_clrDisabled = RGB(200, 190, 180);
}

// One pixel to check in one state. The colour is kept as a letter because this constant table
// exists before there is a button to read colours from; Expected turns the letter into a colour
// when the test runs.
struct PixelRow {
    const char* name;
    // ODS_ bits joined with |; 0 is the idle button.
    unsigned state;
    int x, y;
    char expected; // H highlight, L light, S shadow, D dark shadow, K black, F face, G disabled face, I
                   // inverted face
};

// With W = 30 and H = 20 the raised frame gives the corners (29, 0) and (0, 19) to the dark bottom
// and right edges. The focus rectangle has its corners at (4, 4) and (25, 15), and in these rows a
// dot falls where x + y is even: (4, 4) and (25, 15) are dots, (5, 4) and (25, 6) are gaps.
// Selection wins over focus for the frame, but the dots stay.
const PixelRow kPixelRows[] = {
    // Kind 2, raised: outer highlight top/left, dark shadow bottom/right; inner light / shadow.
    {"idle top-left", 0, 0, 0, 'H'},
    {"idle top edge", 0, 10, 0, 'H'},
    {"idle left edge", 0, 0, 10, 'H'},
    {"idle top-right corner", 0, W - 1, 0, 'D'},
    {"idle bottom-left corner", 0, 0, H - 1, 'D'},
    {"idle bottom edge", 0, 10, H - 1, 'D'},
    {"idle right edge", 0, W - 1, 10, 'D'},
    {"idle inner top", 0, 10, 1, 'L'},
    {"idle inner left", 0, 1, 10, 'L'},
    {"idle inner bottom", 0, 10, H - 2, 'S'},
    {"idle inner right", 0, W - 2, 10, 'S'},
    {"idle face", 0, 2, 2, 'F'},
    {"idle no focus dots", 0, 4, 4, 'F'},
    // Kind 6 (default): black ring, then the raised frame inside it.
    {"default outer", CClrButton::ODS_DEFAULT, 0, 0, 'K'},
    {"default outer bottom-right", CClrButton::ODS_DEFAULT, W - 1, H - 1, 'K'},
    {"default raised", CClrButton::ODS_DEFAULT, 1, 1, 'H'},
    {"default raised bottom", CClrButton::ODS_DEFAULT, 10, H - 2, 'D'},
    {"default inner", CClrButton::ODS_DEFAULT, 2, 2, 'L'},
    {"default inner right", CClrButton::ODS_DEFAULT, W - 3, 10, 'S'},
    {"default face", CClrButton::ODS_DEFAULT, 3, 3, 'F'},
    {"default no focus dots", CClrButton::ODS_DEFAULT, 4, 4, 'F'},
    // Kind 6 with the focus rectangle 4 pixels inside, every other pixel.
    {"focus outer", CClrButton::ODS_FOCUS, 0, 0, 'K'},
    {"focus dot", CClrButton::ODS_FOCUS, 4, 4, 'I'},
    {"focus gap", CClrButton::ODS_FOCUS, 5, 4, 'F'},
    {"focus dot on top", CClrButton::ODS_FOCUS, 6, 4, 'I'},
    {"focus dot bottom-right", CClrButton::ODS_FOCUS, W - 5, H - 5, 'I'},
    {"focus gap on the right", CClrButton::ODS_FOCUS, W - 5, 6, 'F'},
    {"focus inside untouched", CClrButton::ODS_FOCUS, 8, 8, 'F'},
    {"focus outside untouched", CClrButton::ODS_FOCUS, 3, 5, 'F'},
    // Kind 1, pushed: two dark rings, no black ring.
    {"pushed outer", CClrButton::ODS_SELECTED, 0, 0, 'D'},
    {"pushed outer bottom-right", CClrButton::ODS_SELECTED, W - 1, H - 1, 'D'},
    {"pushed outer top-right", CClrButton::ODS_SELECTED, W - 1, 0, 'D'},
    {"pushed inner", CClrButton::ODS_SELECTED, 1, 1, 'S'},
    {"pushed inner bottom-right", CClrButton::ODS_SELECTED, W - 2, H - 2, 'S'},
    {"pushed face", CClrButton::ODS_SELECTED, 2, 2, 'F'},
    {"pushed with focus keeps the dots", CClrButton::ODS_SELECTED | CClrButton::ODS_FOCUS, 4, 4, 'I'},
    {"pushed with focus has no black ring", CClrButton::ODS_SELECTED | CClrButton::ODS_FOCUS, 0, 0, 'D'},
    // Disabled: the system face instead of the colour.
    {"disabled face", CClrButton::ODS_DISABLED, 5, 5, 'G'},
    {"disabled frame", CClrButton::ODS_DISABLED, 0, 0, 'H'},
};

// GoogleTest builds a new fixture for each test, so colours, fonts and text set on the button in
// one test don't reach the next.
class ClrButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetColour goes first: it replaces the disabled colour with the palette's, which would
        // undo the one Paint sets and the 'G' row relies on.
        button.SetColour(kRed);
        Paint(button);
    }
    // Reads the frame colours back from the button, so the table needs no change when Paint gets
    // other values.
    COLORREF Expected(char code) const
    {
        switch (code) {
        case 'H':
            return button.m_clrHighlight;
        case 'L':
            return button.m_clrLight;
        case 'S':
            return button.m_clrShadow;
        case 'D':
            return button.m_clrDarkShadow;
        case 'K':
            return RGB(0, 0, 0);
        case 'F':
            return kRed;
        case 'G':
            return button.m_clrDisabled;
        case 'I':
            // The red face with each channel inverted: 255 - 255 = 0, 255 - 0 = 255, 255 - 0 =
            // 255.
            return RGB(0, 255, 255);
        }
        // RGB leaves the top byte 0, so this value equals no pixel and a mistyped letter in the
        // table fails its row.
        return 0xFFFFFFFF;
    }
    CClrButton button;
};

TEST_F(ClrButtonTest, FramesFillAndFocusRectangle)
{
    // Each row draws on a new image, so nothing from an earlier state can show through.
    for (const PixelRow& row : kPixelRows) {
        SCOPED_TRACE(row.name);
        const QImage image = Draw(button, row.state);
        EXPECT_EQ(At(image, row.x, row.y), Expected(row.expected)) << "at " << row.x << "," << row.y;
    }
}

TEST_F(ClrButtonTest, SetColourMakesTheCaptionBlackAndTakesTheSystemFaceForDisabled)
{
    CClrButton fresh;
    // Values SetColour would not produce by itself, so the checks below cannot pass on what was
    // there before.
    fresh.m_clrText = RGB(1, 2, 3);
    fresh.m_clrDisabled = RGB(9, 9, 9);
    fresh.SetColour(RGB(0, 0, 255));
    EXPECT_EQ(fresh.m_clrText, RGB(0, 0, 0));
    EXPECT_EQ(fresh.m_clrFace, RGB(0, 0, 255));
    // The palette is asked for by class name, since Qt can hold a separate palette for push
    // buttons.
    const QColor face = QApplication::palette("QPushButton").color(QPalette::Button);
    EXPECT_EQ(fresh.m_clrDisabled,
              RGB(std::uint8_t(face.red()), std::uint8_t(face.green()), std::uint8_t(face.blue())));
}

TEST_F(ClrButtonTest, SystemColoursAreReadOnceAtConstruction)
{
    // The palette belongs to the whole application, so it must be put back at the end. The checks
    // in between are EXPECTs, which carry on after a failure; an ASSERT would leave the test
    // before the restore.
    const QPalette saved = QApplication::palette();
    CClrButton early;
    const COLORREF light = early.m_clrLight;
    QPalette changed = saved;
    changed.setColor(QPalette::Midlight, QColor(1, 2, 3));
    changed.setColor(QPalette::Button, QColor(4, 5, 6));
    QApplication::setPalette(changed);
    EXPECT_EQ(early.m_clrLight, light);
    early.SetColour(kRed); // refreshes only the disabled face
    EXPECT_EQ(early.m_clrLight, light);
    EXPECT_EQ(early.m_clrDisabled, RGB(4, 5, 6));
    CClrButton late;
    EXPECT_EQ(late.m_clrLight, RGB(1, 2, 3));
    QApplication::setPalette(saved);
}

// The box around the pixels of one colour, or nothing.
std::optional<QRect> BoxOf(const QImage& image, COLORREF colour)
{
    // A default QRect is null, and uniting it with a pixel gives just that pixel, so the first
    // match needs no special case.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (At(image, x, y) == colour)
                box = box.united(QRect(x, y, 1, 1));
    // One matching pixel already makes a 1 x 1 box, so null means that no pixel matched.
    if (box.isNull())
        return std::nullopt;
    return box;
}

TEST_F(ClrButtonTest, CaptionMovesOnePixelWhenPushedAndIsEmbossedWhenDisabled)
{
    button.setText("X");
    QFont crisp = CDialog::DialogFont(8);
    crisp.setStyleStrategy(QFont::NoAntialias); // whole pixels in the caption's own colours
    button.setFont(crisp);
    // Neither state draws a black ring, so black pixels belong to the caption alone. The default
    // or focused state would stretch the box to the whole button.
    const auto idle = BoxOf(Draw(button, 0), RGB(0, 0, 0));
    const auto pushed = BoxOf(Draw(button, CClrButton::ODS_SELECTED), RGB(0, 0, 0));
    ASSERT_TRUE(idle && pushed);
    // Position and size are both compared: a box starting at (12, 6) must start at (13, 7) and be
    // just as large.
    EXPECT_EQ(*pushed, idle->translated(1, 1));

    const QImage disabled = Draw(button, CClrButton::ODS_DISABLED);
    // These boxes hold only the caption because Paint's frame colours avoid 128 grey and pure
    // white; a white highlight, for instance, would widen the white box to the frame.
    const auto grey = BoxOf(disabled, RGB(128, 128, 128));
    const auto white = BoxOf(disabled, RGB(255, 255, 255));
    ASSERT_TRUE(grey && white);
    EXPECT_EQ(grey->topLeft(), idle->topLeft());                         // grey where the idle caption is
    EXPECT_EQ(white->bottomRight(), grey->bottomRight() + QPoint(1, 1)); // white edge below-right
    EXPECT_FALSE(BoxOf(disabled, RGB(0, 0, 0)).has_value());
}

TEST_F(ClrButtonTest, TheLiveButtonPaintsItsState)
{
    // Two controls: the edit can hold the focus while the swatch is looked at without it.
    CDialogTemplate t;
    t.caption = "Colours";
    t.width = 100;
    t.height = 40;
    t.controls = {{7, ControlKind::Edit, "", 5, 5, 40, 12},
                  {1392, ControlKind::OwnerDrawButton, "", 60, 5, 15, 10}};
    CDialog dlg(t);
    // Declared after the dialog and therefore destroyed before it. A child widget on the stack
    // must go before its parent, which deletes the children it still has.
    CClrButton swatch;
    ASSERT_TRUE(swatch.SubclassDlgItem(1392, &dlg));
    Paint(swatch);
    swatch.SetColour(RGB(0, 0, 255));
    // The template's numbers are dialog units, so they have to be mapped to pixels before they can
    // be compared with the geometry.
    EXPECT_EQ(swatch.geometry(), dlg.MapDialogRect(QRect(60, 5, 15, 10)));
    dlg.Create();
    dlg.show();
    dlg.activateWindow();
    // A widget only reports hasFocus in an active window, so the focus checks below depend on this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));

    // grab makes the widget paint itself, so here the state comes from the live button and not
    // from bits passed by the test.
    QImage image = swatch.grab().toImage();
    const int w = image.width(), h = image.height();
    EXPECT_EQ(At(image, w / 2, h / 2), RGB(0, 0, 255));
    // Holds only while the swatch lacks the focus, which would put the black ring here.
    EXPECT_EQ(At(image, 0, 0), swatch.m_clrHighlight);
    EXPECT_EQ(At(image, w - 1, h - 1), swatch.m_clrDarkShadow);

    swatch.setFocus();
    ASSERT_TRUE(swatch.hasFocus());
    image = swatch.grab().toImage();
    EXPECT_EQ(At(image, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(At(image, 4, 4), RGB(255, 255, 0)); // the inverted blue of a focus dot

    // Pushes the button without a click. The focus stays, so the dark frame replaces the black
    // ring while the dot at (4, 4) remains.
    swatch.setDown(true);
    image = swatch.grab().toImage();
    EXPECT_EQ(At(image, 0, 0), swatch.m_clrDarkShadow);
    EXPECT_EQ(At(image, 1, 1), swatch.m_clrShadow);
    EXPECT_EQ(At(image, 4, 4), RGB(255, 255, 0));
    // Raised again, so that the click below starts from an ordinary button.
    swatch.setDown(false);

    // Clicks reach the dialog as for any button.
    int clicks = 0;
    dlg.MapClicked(1392, [&] { ++clicks; });
    QTest::mouseClick(&swatch, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

} // namespace
