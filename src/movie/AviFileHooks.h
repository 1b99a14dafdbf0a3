#pragma once

#include "movie/AviTypes.h"
#include "movie/AviWriter.h"

#include <string>
#include <vector>

// What a test or a benchmark puts between the program and the AVI file
// service while it is installed: smaller limits for the files opened from then
// on, one operation that fails at once, and a record of the operations called
// and of the files left open. The program itself installs none; without hooks
// the service keeps no record of anything.
class AviFileHooks {
public:
    AviWriterLimits limits;  // for files opened while installed
    std::string failingCall; // an operation that fails at once with failure
    HRESULT failure = AVIERR_FILEWRITE;
    std::vector<std::string> calls; // names of the operations called, in order
    int openFiles = 0;              // files opened and not yet completed

    // The hooks the service consults; null (the default) for none. The caller
    // keeps them alive while installed.
    static void Install(AviFileHooks* hooks);
    static AviFileHooks* Installed();
};
