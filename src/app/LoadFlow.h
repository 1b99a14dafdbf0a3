#pragma once

#include "data/FeatureFileReader.h"
#include "data/Hdf5Reader.h"
#include "platform/CDelayedProgress.h"
#include "platform/CPlatform.h"

#include <string>
#include <string_view>
#include <vector>

class CSettings;
class FileDialogs;
class PlotBinding;
class PlotData;
class QUrl;

// Every road by which a table comes into the main window: the Load button, a
// dropped file, the file named on the command line, the recent files and the
// clipboard. Each reads beside the data held, which stay whole and shown
// until the new table is complete; a cancelled read changes nothing, a failed
// one ends in its message and the default data.
class LoadFlow {
public:
    LoadFlow(PlotData& data, PlotBinding& binding, CSettings& settings, FileDialogs& files);

    // A load or paste that runs longer than this (seconds) shows its progress
    // with Cancel; files are read with these options (their progress hook is
    // the flow's own).
    double m_progressDelay = CDelayedProgress::kDefaultDelay;
    FeatureFileReader::Options m_readerOptions;

    // Loads a feature file; on failure shows the reader's message and, unless
    // the file could not even be opened, falls back to the default data. A file
    // loaded goes first in the recent files (with the table taken from an
    // HDF5 file); one that cannot be opened leaves them. dataset names the
    // table of an HDF5 file; when it is empty and the file holds several, the
    // user chooses one in a list, and Cancel there changes nothing.
    bool ReadFeatureFile(const std::string& path, const std::string& dataset = {});
    void OnLoad();
    // A dropped file (the first of a drop); a non-local URL is refused.
    void OnDropFile(const QUrl& url);
    void OnPaste();

private:
    // Asks which of an HDF5 file's tables to load; false on Cancel.
    static bool ChooseTable(const std::string& path, const std::vector<Hdf5Reader::Table>& tables,
                            std::string& dataset);
    // A load or paste that ran to its end (not cancelled): the data held go,
    // then table (when loaded) is shown, with the names of a file's last
    // header line, or the message and the default data.
    bool TakeLoaded(FeatureTable&& table, bool loaded, std::string message, MessageIcon icon,
                    std::string_view headerLine = {});

    PlotData& m_data;
    PlotBinding& m_binding;
    CSettings& m_settings;
    FileDialogs& m_files;
};
