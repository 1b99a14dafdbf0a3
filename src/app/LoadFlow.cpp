#include "app/LoadFlow.h"

#include "app/CSettings.h"
#include "app/FileDialogs.h"
#include "app/PlotBinding.h"
#include "data/ClipboardImporter.h"
#include "data/PlotData.h"

#include <QFile>
#include <QUrl>

#include <filesystem>
#include <system_error>
#include <vector>

LoadFlow::LoadFlow(PlotData& data, PlotBinding& binding, CSettings& settings, FileDialogs& files)
    : m_data(data), m_binding(binding), m_settings(settings), m_files(files)
{
}

bool LoadFlow::ReadFeatureFile(const std::string& path, const std::string& dataset)
{
    FeatureFileReader reader;
    FeatureFileReader::Result result = reader.Open(path);
    // The recent files name a file by its whole path, wherever the program started.
    std::error_code ec;
    const std::string whole = std::filesystem::absolute(path, ec).lexically_normal().string();
    if (!result.Ok()) {
        // Not even opened: the data held so far stay.
        CPlatform::Get().MessageBox(result.message, result.icon);
        if (!ec && m_settings.HasRecentFile(whole)) {
            m_settings.RemoveRecentFile(whole);
            m_settings.SaveIfPossible();
        }
        return false;
    }
    // An HDF5 file of several tables loads the one named or the one the user
    // picks; the others (a text or NumPy file, an HDF5 file of one table) load
    // as they are, and a damaged HDF5 file ends in the reader's message.
    const std::string name = std::filesystem::path(path).filename().string();
    Hdf5Reader::Listing listing;
    {
        CDelayedProgress progress("Load", "Reading " + name, m_progressDelay);
        listing = Hdf5Reader::Tables(
            path, [&progress](std::int64_t done, std::int64_t total) { return progress.Step(done, total); });
    }
    if (listing.cancelled)
        return false; // as the user asked: nothing changed, nothing to say
    const std::vector<Hdf5Reader::Table>& tables = listing.tables;
    std::string chosen = dataset;
    if (chosen.empty() && tables.size() > 1 && !ChooseTable(path, tables, chosen))
        return false; // as a cancelled load: nothing changed, nothing to say
    FeatureTable table;
    {
        CDelayedProgress progress("Load", "Reading " + name, m_progressDelay);
        FeatureFileReader::Options options = m_readerOptions;
        options.dataset = chosen;
        options.progress = [&progress](std::int64_t done, std::int64_t total) {
            return progress.Step(done, total);
        };
        result = reader.Read(table, options);
    }
    if (result.status == FeatureFileReader::Status::Cancelled)
        return false; // as the user asked: nothing changed, nothing to say
    const bool loaded =
        TakeLoaded(std::move(table), result.Ok(), result.message, result.icon, result.headerLine);
    if (loaded && !ec) {
        // The table is kept only where the file offers tables to choose from.
        m_settings.AddRecentFile(whole, tables.empty() ? std::string() : chosen);
        m_settings.SaveIfPossible();
    }
    return loaded;
}

bool LoadFlow::ChooseTable(const std::string& path, const std::vector<Hdf5Reader::Table>& tables,
                           std::string& dataset)
{
    std::vector<std::string> entries;
    for (const Hdf5Reader::Table& table : tables)
        entries.push_back(table.path + "  (" + std::to_string(table.points) +
                          (table.points == 1 ? " point, " : " points, ") + std::to_string(table.dims) +
                          (table.dims == 1 ? " dimension)" : " dimensions)"));
    const std::string name = std::filesystem::path(path).filename().string();
    std::size_t chosen = 0;
    if (!CPlatform::Get().ChooseFromList(
            "Load", name + " holds several tables. Choose the one to load:", entries, chosen))
        return false;
    dataset = tables[chosen].path;
    return true;
}

bool LoadFlow::TakeLoaded(FeatureTable&& table, bool loaded, std::string message, MessageIcon icon,
                          std::string_view headerLine)
{
    m_binding.ReleaseData();
    if (loaded && m_data.Take(std::move(table), headerLine) != PlotData::Status::Ok) {
        loaded = false;
        message = PlotData::kOutOfMemory;
        icon = MessageIcon::Error;
    }
    if (loaded) {
        m_binding.ShowData();
        return true;
    }
    // The graph holds no points while the message is open.
    CPlatform::Get().MessageBox(message, icon);
    m_binding.SetDefaultData();
    return false;
}

void LoadFlow::OnLoad()
{
    std::string path;
    if (m_files.AskOpenFile("load", path))
        ReadFeatureFile(path);
}

void LoadFlow::OnDropFile(const QUrl& url)
{
    // A file URL naming another host is no local file, although Qt would
    // turn it into a path ("//host/x" reads as the local "/host/x").
    const bool local = url.isLocalFile() && (url.host().isEmpty() || url.host() == "localhost");
    if (!local) {
        CPlatform::Get().MessageBox("Couldn't open file", MessageIcon::Warning);
        return;
    }
    // The path is taken whole, however long, so it can never name another file.
    const QByteArray path = QFile::encodeName(url.toLocalFile());
    ReadFeatureFile(std::string(path.constData(), std::size_t(path.size())));
}

void LoadFlow::OnPaste()
{
    CPlatform& platform = CPlatform::Get();
    ClipboardText clipboard = platform.GetClipboardText();
    if (clipboard.status == ClipboardText::Status::CannotAttach) {
        platform.MessageBox("Couldn't attach clipboard");
        return; // the data held so far stay
    }
    if (clipboard.status == ClipboardText::Status::GetFailed)
        platform.MessageBox("COleDataObject::GetData failed in Paste operation");
    else if (clipboard.status == ClipboardText::Status::Unrecognised)
        platform.MessageBox("Unrecognised format in Paste operation");
    if (clipboard.status != ClipboardText::Status::Ok)
        clipboard.text.clear(); // goes on with no text, to the "less than 4" message

    FeatureTable table;
    ClipboardImporter::Result result;
    {
        CDelayedProgress progress("Paste", "Reading the pasted table", m_progressDelay);
        result = ClipboardImporter::Import(
            clipboard.text, table,
            [&progress](std::int64_t done, std::int64_t total) { return progress.Step(done, total); });
    }
    if (result.status == ClipboardImporter::Status::Cancelled)
        return; // the data held so far stay, without a word
    TakeLoaded(std::move(table), result.Ok(), result.message, MessageIcon::None, result.headerLine);
}
