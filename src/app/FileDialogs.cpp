/*
 * Wraps the platform's file dialogs with a folder memory: path goes in as the folder last used for
 * the key and comes out as the chosen file, whose folder is then remembered.
 */
#include "app/FileDialogs.h"

#include "app/CSettings.h"
#include "platform/CPlatform.h"

bool FileDialogs::AskOpenFile(const std::string& key, std::string& path)
{
    path = LastFolder(key);
    // A cancelled dialog returns before Remember, so the stored folder stays as it was.
    if (!CPlatform::Get().GetOpenFileName(path))
        return false;
    Remember(key, path);
    return true;
}

bool FileDialogs::AskSaveFile(const std::string& key, const std::string& filter, const std::string& extension,
                              std::string& path)
{
    path = LastFolder(key);
    if (!CPlatform::Get().GetSaveFileName(filter, extension, path))
        return false;
    Remember(key, path);
    return true;
}

std::string FileDialogs::LastFolder(const std::string& key) const
{
    return m_settings.LastFolder(key);
}

void FileDialogs::Remember(const std::string& key, const std::string& path)
{
    if (m_settings.RememberFolder(key, path))
        m_settings.SaveIfPossible();
}
