#include "app/CSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <cstdlib>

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
        const std::string name = file.toStdString();
        if (IsPath(file) &&
            std::find(m_recentFiles.begin(), m_recentFiles.end(), name) == m_recentFiles.end())
            m_recentFiles.push_back(name);
    }
    settings.endArray();

    m_showColumnNames = ReadBool(settings, "View/showColumnNames", false);
    m_showColourLegend = ReadBool(settings, "View/showColourLegend", false);
    return settings.status() == QSettings::NoError;
}

bool CSettings::Save() const
{
    const QString path = QString::fromStdString(m_path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSettings settings(path, QSettings::IniFormat);
    settings.clear();
    if (!m_windowGeometry.isNull()) {
        settings.setValue("Window/x", m_windowGeometry.x());
        settings.setValue("Window/y", m_windowGeometry.y());
        settings.setValue("Window/width", m_windowGeometry.width());
        settings.setValue("Window/height", m_windowGeometry.height());
    }
    for (const auto& [key, folder] : m_lastFolders)
        settings.setValue("LastFolder/" + QString::fromStdString(key), QString::fromStdString(folder));
    settings.beginWriteArray("RecentFiles", int(std::min(m_recentFiles.size(), kMaxRecentFiles)));
    for (std::size_t i = 0; i < m_recentFiles.size() && i < kMaxRecentFiles; ++i) {
        settings.setArrayIndex(int(i));
        settings.setValue("path", QString::fromStdString(m_recentFiles[i]));
    }
    settings.endArray();
    settings.setValue("View/showColumnNames", m_showColumnNames);
    settings.setValue("View/showColourLegend", m_showColourLegend);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

void CSettings::AddRecentFile(const std::string& path)
{
    RemoveRecentFile(path);
    m_recentFiles.insert(m_recentFiles.begin(), path);
    if (m_recentFiles.size() > kMaxRecentFiles)
        m_recentFiles.resize(kMaxRecentFiles);
}

void CSettings::RemoveRecentFile(const std::string& path)
{
    m_recentFiles.erase(std::remove(m_recentFiles.begin(), m_recentFiles.end(), path), m_recentFiles.end());
}
