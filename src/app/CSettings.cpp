#include "app/CSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "data/SafeFileWriter.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace {

// Longest path or folder taken from the file.
constexpr int kMaxPathChars = 4096;
// Most dialog folders taken from the file.
constexpr std::size_t kMaxFolders = 32;
// A window side or place beyond this is not a real screen's.
constexpr int kMaxCoordinate = 32767;

bool IsDialogKey(const QString& key)
{
    if (key.isEmpty() || key.size() > 64)
        return false;
    return std::all_of(key.begin(), key.end(),
                       [](QChar c) { return c.unicode() < 128 && (c.isLetterOrNumber() || c == '_'); });
}

// value as the INI reader takes it back: always quoted, so that separators
// (',' ';' '=') and blanks at the ends stay; a quote and a backslash escaped;
// control characters as \xHH, and a hex digit right after one escaped as well,
// since the reader takes every hex digit that follows \x. Other bytes (UTF-8)
// as they are. A leading '@' is doubled, as the reader drops one.
std::string IniValue(const std::string& value)
{
    static const char kHex[] = "0123456789abcdef";
    std::string text = "\"";
    if (!value.empty() && value[0] == '@')
        text += '@';
    bool afterHex = false;
    for (const char c : value) {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool hexDigit = std::isxdigit(u) != 0;
        if (u < 0x20 || u == 0x7F || (afterHex && hexDigit)) {
            text += "\\x";
            text += kHex[u >> 4];
            text += kHex[u & 15];
            afterHex = true;
            continue;
        }
        afterHex = false;
        if (c == '"' || c == '\\')
            text += '\\';
        text += c;
    }
    return text + "\"";
}

bool ReadBool(const QSettings& settings, const char* key, bool fallback)
{
    const QString text = settings.value(key).toString();
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    return fallback;
}

// A path as kept in the file: not empty, not too long, absolute.
bool IsPath(const QString& path)
{
    return !path.isEmpty() && path.size() <= kMaxPathChars && path.startsWith('/');
}

} // namespace

std::string CSettings::DefaultPath()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string home;
    if (xdg != nullptr && xdg[0] == '/') {
        home = xdg;
    } else {
        const char* user = std::getenv("HOME");
        home = std::string(user != nullptr ? user : "") + "/.config";
    }
    return home + "/Kordane/Kordane.conf";
}

bool CSettings::Load()
{
    *this = CSettings(m_path);
    const QString path = QString::fromStdString(m_path);
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable() || info.size() > kMaxFileBytes)
        return false;
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return false;

    bool ok[4] = {};
    const int x = settings.value("Window/x").toInt(&ok[0]);
    const int y = settings.value("Window/y").toInt(&ok[1]);
    const int width = settings.value("Window/width").toInt(&ok[2]);
    const int height = settings.value("Window/height").toInt(&ok[3]);
    if (ok[0] && ok[1] && ok[2] && ok[3] && width > 0 && height > 0 && width <= kMaxCoordinate &&
        height <= kMaxCoordinate && std::abs(x) <= kMaxCoordinate && std::abs(y) <= kMaxCoordinate)
        m_windowGeometry = QRect(x, y, width, height);

    settings.beginGroup("LastFolder");
    for (const QString& key : settings.childKeys()) {
        const QString folder = settings.value(key).toString();
        if (m_lastFolders.size() < kMaxFolders && IsDialogKey(key) && IsPath(folder))
            m_lastFolders[key.toStdString()] = folder.toStdString();
    }
    settings.endGroup();

    // The array's size is read from the file: only the first entries count.
    const int count = settings.beginReadArray("RecentFiles");
    for (int i = 0; i < count && i < int(kMaxRecentFiles); ++i) {
        settings.setArrayIndex(i);
        const QString file = settings.value("path").toString();
        // An entry of an older file has no dataset: the file alone.
        const QString dataset = settings.value("dataset").toString();
        const RecentFile entry{file.toStdString(), IsPath(dataset) ? dataset.toStdString() : std::string()};
        if (IsPath(file) &&
            std::find(m_recentFiles.begin(), m_recentFiles.end(), entry) == m_recentFiles.end())
            m_recentFiles.push_back(entry);
    }
    settings.endArray();

    m_showColumnNames = ReadBool(settings, "View/showColumnNames", false);
    m_showColourLegend = ReadBool(settings, "View/showColourLegend", false);
    return settings.status() == QSettings::NoError;
}

std::string CSettings::IniText() const
{
    std::string text;
    if (!m_windowGeometry.isNull())
        text += "[Window]\nheight=" + std::to_string(m_windowGeometry.height()) +
                "\nwidth=" + std::to_string(m_windowGeometry.width()) +
                "\nx=" + std::to_string(m_windowGeometry.x()) +
                "\ny=" + std::to_string(m_windowGeometry.y()) + "\n\n";
    if (!m_lastFolders.empty()) {
        text += "[LastFolder]\n";
        for (const auto& [key, folder] : m_lastFolders)
            if (IsDialogKey(QString::fromStdString(key)))
                text += key + "=" + IniValue(folder) + "\n";
        text += "\n";
    }
    const std::size_t recent = std::min(m_recentFiles.size(), kMaxRecentFiles);
    text += "[RecentFiles]\n";
    for (std::size_t i = 0; i < recent; ++i) {
        text += std::to_string(i + 1) + "\\path=" + IniValue(m_recentFiles[i].path) + "\n";
        if (!m_recentFiles[i].dataset.empty())
            text += std::to_string(i + 1) + "\\dataset=" + IniValue(m_recentFiles[i].dataset) + "\n";
    }
    text += "size=" + std::to_string(recent) + "\n\n";
    text += "[View]\nshowColourLegend=";
    text += m_showColourLegend ? "true" : "false";
    text += "\nshowColumnNames=";
    text += m_showColumnNames ? "true" : "false";
    text += "\n";
    return text;
}

bool CSettings::Save() const
{
    const QString path = QString::fromStdString(m_path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // What the load would not read is not written either: a FIFO (which would
    // wait for a reader), a device or a folder in the file's place is left
    // alone. A regular file of any size is replaced whole; nothing of it is
    // read, so garbage there costs nothing.
    struct stat existing {};
    if (::stat(m_path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return false;
    std::string error;
    return SafeFileWriter::WriteFile(m_path, IniText(), error);
}

QRect CSettings::FitWindowPlace(const QRect& saved, const QRect& available, const QSize& startSize)
{
    if (available.isEmpty())
        return saved;
    if (saved.width() > available.width() || saved.height() > available.height()) {
        QRect centred(QPoint(0, 0), startSize.boundedTo(available.size()));
        centred.moveCenter(available.center());
        return centred;
    }
    QRect fitted = saved;
    fitted.moveLeft(std::clamp(saved.left(), available.left(), available.right() + 1 - saved.width()));
    fitted.moveTop(std::clamp(saved.top(), available.top(), available.bottom() + 1 - saved.height()));
    return fitted;
}

void CSettings::AddRecentFile(const std::string& path, const std::string& dataset)
{
    const RecentFile entry{path, dataset};
    m_recentFiles.erase(std::remove(m_recentFiles.begin(), m_recentFiles.end(), entry), m_recentFiles.end());
    m_recentFiles.insert(m_recentFiles.begin(), entry);
    if (m_recentFiles.size() > kMaxRecentFiles)
        m_recentFiles.resize(kMaxRecentFiles);
}

void CSettings::RemoveRecentFile(const std::string& path)
{
    std::erase_if(m_recentFiles, [&](const RecentFile& entry) { return entry.path == path; });
}

bool CSettings::HasRecentFile(const std::string& path) const
{
    return std::any_of(m_recentFiles.begin(), m_recentFiles.end(),
                       [&](const RecentFile& entry) { return entry.path == path; });
}

std::string CSettings::LastFolder(const std::string& key) const
{
    const auto folder = m_lastFolders.find(key);
    return folder != m_lastFolders.end() ? folder->second : std::string();
}

bool CSettings::RememberFolder(const std::string& key, const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(path, ec).lexically_normal().parent_path();
    if (ec || folder.empty())
        return false;
    m_lastFolders[key] = folder.string();
    return true;
}
