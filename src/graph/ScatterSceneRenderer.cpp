#include "graph/ScatterSceneRenderer.h"

#include "view/GlyphBitmaps.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>

void ScatterSceneRenderer::Init(int fontBase, bool fontsReady)
{
    glEnable(GL_DEPTH_TEST);
    glClearDepth(1.0);
    m_fontBase = fontBase;
    m_fontsReady = fontsReady;
    if (m_nBoxList == 0)
        m_nBoxList = glGenLists(1);
    if (m_nBoxList != 0)
        BuildBoxList(fontBase, fontsReady);

    // State that stays in force for every picture: round, smoothed points.
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    m_bSoftwarePoints = SoftwarePointPass::Applies();
}

void ScatterSceneRenderer::Release()
{
    if (m_nBoxList != 0)
        glDeleteLists(m_nBoxList, 1);
    Forget();
}

void ScatterSceneRenderer::Forget()
{
    m_nBoxList = 0;
}

void ScatterSceneRenderer::BuildBoxList(int fontBase, bool fontsReady)
{
    glNewList(m_nBoxList, GL_COMPILE);
    glColor3f(0.7f, 0.7f, 0.7f);

    // The three axes through the minimum corner, 0.1 beyond the cube at both ends.
    glBegin(GL_LINES);
    glVertex3f(-0.6f, -0.5f, 0.5f), glVertex3f(0.6f, -0.5f, 0.5f);
    glVertex3f(-0.5f, -0.6f, 0.5f), glVertex3f(-0.5f, 0.6f, 0.5f);
    glVertex3f(-0.5f, -0.5f, 0.6f), glVertex3f(-0.5f, -0.5f, -0.6f);
    glEnd();

    // The other nine edges, dotted two pixels on, two off.
    glLineStipple(2, 0xAAAA);
    glEnable(GL_LINE_STIPPLE);
    glBegin(GL_LINE_STRIP);
    glVertex3f(-0.5f, 0.5f, 0.5f), glVertex3f(-0.5f, 0.5f, -0.5f), glVertex3f(-0.5f, -0.5f, -0.5f);
    glEnd();
    glBegin(GL_LINE_STRIP);
    glVertex3f(0.5f, -0.5f, 0.5f), glVertex3f(0.5f, -0.5f, -0.5f), glVertex3f(-0.5f, -0.5f, -0.5f);
    glEnd();
    glBegin(GL_LINE_STRIP);
    glVertex3f(-0.5f, 0.5f, 0.5f), glVertex3f(0.5f, 0.5f, 0.5f), glVertex3f(0.5f, -0.5f, 0.5f);
    glEnd();
    glBegin(GL_LINE_STRIP);
    glVertex3f(0.5f, 0.5f, 0.5f), glVertex3f(0.5f, 0.5f, -0.5f), glVertex3f(0.5f, -0.5f, -0.5f);
    glEnd();
    glBegin(GL_LINES);
    glVertex3f(-0.5f, 0.5f, -0.5f), glVertex3f(0.5f, 0.5f, -0.5f);
    glEnd();
    glDisable(GL_LINE_STIPPLE);

    // Letters only if the glyph lists exist at this moment.
    GlyphBitmaps::DrawText(fontBase, fontsReady, 0.63f, -0.5f, 0.5f, "X");
    GlyphBitmaps::DrawText(fontBase, fontsReady, -0.5f, 0.63f, 0.5f, "Y");
    GlyphBitmaps::DrawText(fontBase, fontsReady, -0.5f, -0.5f, -0.63f, "Z");
    glEndList();
}

void ScatterSceneRenderer::DrawBox() const
{
    if (m_nBoxList != 0)
        glCallList(m_nBoxList);
}

void ScatterSceneRenderer::ApplyRotation(const ScatterScene& scene)
{
    // Turned about the data's Y axis first, then tilted about the screen's X
    // axis. Drawing, the lasso, selection and picking all turn the scene with
    // this, so what is picked is what is drawn.
    glRotatef(scene.m_fAngleX, 1.0f, 0.0f, 0.0f);
    glRotatef(scene.m_fAngleY, 0.0f, 1.0f, 0.0f);
}

void ScatterSceneRenderer::ApplyView(const ScatterScene& scene)
{
    ApplyRotation(scene);
    // A size of 0 would be refused by the GL, which keeps the size used before.
    if (scene.m_fPointSize > 0.0f)
        glPointSize(scene.m_fPointSize);
}

void ScatterSceneRenderer::DrawScene(const ScatterScene& scene)
{
    glPushMatrix();
    ApplyView(scene);
    DrawBox();
    DrawAxisNames(scene);
    DrawPoints(scene);
    glPopMatrix();
    DrawLegends(scene);
}

void ScatterSceneRenderer::DrawAxisNames(const ScatterScene& scene) const
{
    // "X: name" from the letter's place on: the letter drawn over itself, then
    // the name, cut with an ellipsis where it would pass the view's right
    // edge. A letter whose place is outside the view shows nothing, and so
    // does a name with no room for "X: …": the letter stays alone.
    static constexpr float kAt[3][3] = {{0.63f, -0.5f, 0.5f}, {-0.5f, 0.63f, 0.5f}, {-0.5f, -0.5f, -0.63f}};
    static constexpr const char* kLabels[3] = {"X: ", "Y: ", "Z: "};
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glColor3f(0.7f, 0.7f, 0.7f);
    for (int axis = 0; axis < 3; ++axis) {
        const std::string& name = scene.m_strAxisNames[axis];
        if (name.empty())
            continue;
        glRasterPos3f(kAt[axis][0], kAt[axis][1], kAt[axis][2]);
        GLint valid = GL_FALSE;
        glGetIntegerv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
        if (valid == GL_FALSE)
            continue;
        GLfloat at[4] = {};
        glGetFloatv(GL_CURRENT_RASTER_POSITION, at);
        const float room = float(viewport[0] + viewport[2]) - at[0] - GlyphBitmaps::TextWidth(kLabels[axis]);
        const std::string shown = GlyphBitmaps::Elide(name, room);
        if (!shown.empty())
            GlyphBitmaps::DrawText(m_fontBase, m_fontsReady, kAt[axis][0], kAt[axis][1], kAt[axis][2],
                                   kLabels[axis] + shown);
    }
}

void ScatterSceneRenderer::LegendBar(int width, int& left, int& length)
{
    length = std::min(kLegendLength, width / 3);
    left = width - kLegendMargin - length;
}

namespace {

// Window pixels over everything drawn: an orthographic view of the viewport,
// no depth test, no blending. Undone by EndWindowPixels.
void BeginWindowPixels(const GLint viewport[4])
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, viewport[2], 0.0, viewport[3], -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

void EndWindowPixels()
{
    glPopAttrib();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// A bar from left, bottom, one pixel column of colour(p) for each p of length.
template <typename ColourOf> void DrawBar(int left, int bottom, int length, int thickness, ColourOf colour)
{
    glBegin(GL_QUADS);
    for (int p = 0; p < length; ++p) {
        const COLORREF c = colour(p);
        glColor3ub(GetRValue(c), GetGValue(c), GetBValue(c));
        glVertex2i(left + p, bottom), glVertex2i(left + p + 1, bottom);
        glVertex2i(left + p + 1, bottom + thickness), glVertex2i(left + p, bottom + thickness);
    }
    glEnd();
}

// The height the colour legend takes above its margin: the bar, the values
// and the name.
constexpr int kTextRow = 16;

} // namespace

void ScatterSceneRenderer::DrawLegends(const ScatterScene& scene) const
{
    DrawLegend(scene.m_legend);
    DrawCountBar(scene);
}

void ScatterSceneRenderer::DrawLegend(const ColourLegend& legend) const
{
    if (!legend.shown)
        return;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    int left = 0, length = 0;
    LegendBar(viewport[2], left, length);
    if (length < 2 || viewport[3] < 2 * kLegendMargin + kLegendThickness)
        return;
    BeginWindowPixels(viewport);

    const int bottom = kLegendMargin, top = kLegendMargin + kLegendThickness;
    DrawBar(left, bottom, length, kLegendThickness,
            [length](int p) { return ColourLegend::BarColour(p, length); });

    // The smallest value at the bar's left end, the largest ending at its
    // right end, the name above them.
    glColor3f(0.7f, 0.7f, 0.7f);
    const int labels = top + 4;
    DrawPixelText(left, labels, legend.minText);
    DrawPixelText(left + length - TextWidth(legend.maxText), labels, legend.maxText);
    // The name from the bar's left end to the right margin, cut to fit.
    if (!legend.title.empty())
        DrawPixelText(
            left, labels + kTextRow,
            GlyphBitmaps::Elide(legend.title, float(viewport[2] - kLegendMargin - std::max(0, left))));
    EndWindowPixels();
}

void ScatterSceneRenderer::DrawCountBar(const ScatterScene& scene) const
{
    const double top = std::max(1.0, std::round(m_densityShownTop));
    if (!scene.m_bDensity || !scene.m_legend.requested || m_densityShownTop <= 0.0)
        return;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    int left = 0, length = 0;
    LegendBar(viewport[2], left, length);
    // Above the colour legend when it is shown, in its place when not.
    int bottom = kLegendMargin;
    if (scene.m_legend.shown)
        bottom += kLegendThickness + 4 + kTextRow * (scene.m_legend.title.empty() ? 1 : 2) + 6;
    if (length < 2 || viewport[3] < bottom + kLegendThickness + 4 + kTextRow)
        return;
    BeginWindowPixels(viewport);

    // Counts from 1 at the left end to the top at the right, spread as the
    // brightness spreads them, each in the brightness it shows in white.
    const COLORREF background = scene.m_crBackground;
    DrawBar(left, bottom, length, kLegendThickness, [&](int p) {
        const double count = std::exp(std::log(top) * p / double(length - 1));
        return DensityCounts::Shade(RGB(255, 255, 255), background, count, top);
    });
    glColor3f(0.7f, 0.7f, 0.7f);
    const int labels = bottom + kLegendThickness + 4;
    const std::string topText = std::to_string(static_cast<long long>(top));
    DrawPixelText(left, labels, "1");
    DrawPixelText(left + length - TextWidth(topText), labels, topText);
    EndWindowPixels();
}

void ScatterSceneRenderer::DrawPixelText(int x, int y, const std::string& text) const
{
    GlyphBitmaps::DrawText(m_fontBase, m_fontsReady, float(std::max(0, x)), float(y), 0.0f, text);
}

int ScatterSceneRenderer::TextWidth(const std::string& text)
{
    return int(GlyphBitmaps::TextWidth(text) + 0.5f);
}

std::size_t ScatterSceneRenderer::PreparePoints(const ScatterScene& scene)
{
    const float ranges[6] = {scene.m_fMinX, scene.m_fMaxX, scene.m_fMinY,
                             scene.m_fMaxY, scene.m_fMinZ, scene.m_fMaxZ};
    m_arrays.Update(scene.m_points, scene.m_colours.data(), ranges);
    return m_arrays.Count();
}

void ScatterSceneRenderer::PreparePart(const ScatterScene& scene, std::size_t wanted)
{
    PreparePoints(scene);
    m_arrays.Part(wanted);
}

void ScatterSceneRenderer::DrawPoints(const ScatterScene& scene)
{
    DrawPointRun(scene, 0, PreparePoints(scene));
}

std::size_t ScatterSceneRenderer::DrawPointRun(const ScatterScene& scene, std::size_t first,
                                               std::size_t count)
{
    PreparePoints(scene);
    if (scene.m_bDensity && Rendering())
        return CountRun(scene, first, count);
    if (!scene.m_bDensity)
        m_density.Release(); // its counts are no use until the view is switched on again
    return DrawSlice(m_arrays.Run(first, count));
}

std::size_t ScatterSceneRenderer::DrawPointPart(const ScatterScene& scene, std::size_t wanted)
{
    PreparePoints(scene);
    if (scene.m_bDensity && Rendering())
        return CountPart(scene, wanted);
    return DrawSlice(m_arrays.Part(wanted));
}

bool ScatterSceneRenderer::Rendering()
{
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    return mode == GL_RENDER;
}

void ScatterSceneRenderer::HoldDensityTop(bool hold)
{
    m_bHoldDensityTop = hold;
    m_densityHeldTop = 0.0;
}

std::size_t ScatterSceneRenderer::CountRun(const ScatterScene& scene, std::size_t first, std::size_t count)
{
    // The runs of one picture add up; a run that does not follow the last
    // one (another picture came between) counts the points before it again.
    if (first == 0 || first != m_densityNext || !m_density.Fits()) {
        m_densityNext = 0;
        if (!m_density.Begin())
            return m_arrays.Run(first, count).Size();
        m_densityNext += m_density.Add(m_arrays.Run(0, first));
    }
    const std::size_t counted = m_density.Add(m_arrays.Run(first, count));
    m_densityNext += counted;
    const double own = m_density.Top();
    double top = own;
    if (m_densityNext >= m_arrays.Count()) {
        m_densityWholeTop = own;
        if (m_bHoldDensityTop && m_densityHeldTop <= 0.0)
            m_densityHeldTop = own;
    }
    if (m_bHoldDensityTop && m_densityHeldTop > 0.0)
        top = m_densityHeldTop;
    ShowDensity(scene, top, 1.0);
    return counted;
}

std::size_t ScatterSceneRenderer::CountPart(const ScatterScene& scene, std::size_t wanted)
{
    m_densityNext = std::numeric_limits<std::size_t>::max();
    if (!m_density.Begin())
        return 0;
    const std::size_t counted = m_density.Add(m_arrays.Part(wanted));
    // Each point of the part stands for the points of the table it was
    // chosen among, so the picture keeps the brightness of the whole.
    const double scale = std::max(1.0, m_arrays.PartScale());
    double top = m_bHoldDensityTop && m_densityHeldTop > 0.0 ? m_densityHeldTop : m_densityWholeTop;
    if (top <= 0.0)
        top = m_density.Top() * scale;
    ShowDensity(scene, top, scale);
    return counted;
}

void ScatterSceneRenderer::ShowDensity(const ScatterScene& scene, double top, double scale)
{
    m_densityShownTop = top;
    m_density.Show(scene.m_crBackground, top, scale);
    // The box, its letters and the names lie over the counts.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_DEPTH_TEST);
    DrawBox();
    DrawAxisNames(scene);
    glPopAttrib();
}

std::size_t ScatterSceneRenderer::DrawSlice(const ScatterPointArrays::Slice& slice)
{
    return m_bSoftwarePoints ? m_software.Draw(slice, m_arrays) : m_arrays.Draw(slice);
}
