#pragma once

#include "platform/CScriptedPlatform.h"

// Shared by the GUI tests: the scripted platform every test talks to.
class GuiTestEnvironment {
public:
    static void SetUpSurfaceFormat();
    static void InstallPlatform();
    // The installed scripted platform; a test clears its records in SetUp.
    static CScriptedPlatform& Platform();
};
