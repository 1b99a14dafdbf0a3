#pragma once

#include "support/CScriptedPlatform.h"

#include <string>

// Shared by the GUI tests: the scripted platform every test talks to, and a
// configuration folder of their own, so that no test reads or writes the
// settings of the person running it.
class GuiTestEnvironment {
public:
    static void SetUpSurfaceFormat();
    static void InstallPlatform();
    // The installed scripted platform; a test clears its records in SetUp.
    static CScriptedPlatform& Platform();

    // Points XDG_CONFIG_HOME (for this process and the programs it starts) at
    // a new temporary folder and has it emptied before every test. False when
    // the folder cannot be made.
    static bool UseEmptyConfiguration();
    // The folder XDG_CONFIG_HOME names for the tests.
    static const std::string& ConfigHome();
    // Empties it, as before every test.
    static void ClearConfiguration();
    // Removes it at the end of the run.
    static void RemoveConfiguration();
};
