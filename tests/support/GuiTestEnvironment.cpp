#include "support/GuiTestEnvironment.h"

#include "view/COpenGLWnd.h"

namespace {
CScriptedPlatform g_platform;
}

void GuiTestEnvironment::SetUpSurfaceFormat()
{
    COpenGLWnd::SetDefaultSurfaceFormat();
}

void GuiTestEnvironment::InstallPlatform()
{
    CPlatform::Install(&g_platform);
}

CScriptedPlatform& GuiTestEnvironment::Platform()
{
    return g_platform;
}
