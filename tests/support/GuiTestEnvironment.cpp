#include "support/GuiTestEnvironment.h"

#include <QSurfaceFormat>

namespace {
CScriptedPlatform g_platform;
}

void GuiTestEnvironment::SetUpSurfaceFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setDepthBufferSize(24);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
}

void GuiTestEnvironment::InstallPlatform()
{
    CPlatform::Install(&g_platform);
}

CScriptedPlatform& GuiTestEnvironment::Platform()
{
    return g_platform;
}
