#include "graph/ScatterSceneRenderer.h"

#include "view/GlyphBitmaps.h"

#include <GL/gl.h>

void ScatterSceneRenderer::Init(int fontBase, bool fontsReady)
{
    glEnable(GL_DEPTH_TEST);
    glClearDepth(1.0);
    if (m_nBoxList == 0)
        m_nBoxList = glGenLists(1);
    if (m_nBoxList != 0)
        BuildBoxList(fontBase, fontsReady);

    // State that stays in force for every picture: round, smoothed points.
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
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

void ScatterSceneRenderer::ApplyView(const ScatterScene& scene)
{
    // Turned about the data's Y axis first, then tilted about the screen's X axis.
    glRotatef(scene.angleX, 1.0f, 0.0f, 0.0f);
    glRotatef(scene.angleY, 0.0f, 1.0f, 0.0f);
    // A size of 0 would be refused by the GL, which keeps the size used before.
    if (scene.pointSize > 0.0f)
        glPointSize(scene.pointSize);
}

void ScatterSceneRenderer::DrawScene(const ScatterScene& scene)
{
    glPushMatrix();
    ApplyView(scene);
    DrawBox();
    DrawPoints(scene);
    glPopMatrix();
}

std::size_t ScatterSceneRenderer::PreparePoints(const ScatterScene& scene)
{
    const float ranges[6] = {scene.minX, scene.maxX, scene.minY, scene.maxY, scene.minZ, scene.maxZ};
    m_arrays.Update(scene.points, scene.colours, scene.count, ranges);
    return m_arrays.Count();
}

void ScatterSceneRenderer::DrawPoints(const ScatterScene& scene)
{
    DrawPointRun(scene, 0, PreparePoints(scene));
}

std::size_t ScatterSceneRenderer::DrawPointRun(const ScatterScene& scene, std::size_t first,
                                               std::size_t count)
{
    PreparePoints(scene);
    return m_arrays.DrawRun(first, count);
}

std::size_t ScatterSceneRenderer::DrawPointPart(const ScatterScene& scene, std::size_t wanted)
{
    PreparePoints(scene);
    return m_arrays.DrawPart(wanted);
}
