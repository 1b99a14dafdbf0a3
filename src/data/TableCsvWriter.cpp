#include "data/TableCsvWriter.h"

#include "data/ColumnNames.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kFlushAt = std::size_t(1) << 20;

bool IsBlankOrQuoteOrSeparator(char c)
{
    return c == ',' || c == '\t' || c == '"' || c == ' ';
}

// name as a field of the header line: quoted (quotes doubled) when it holds a
// separator or a quote, or when blanks at its ends would be dropped on reading.
std::string Field(const std::string& name)
{
    bool quote = name.empty() || name.front() == ' ' || name.back() == ' ';
    for (const char c : name)
        quote = quote || (c != ' ' && IsBlankOrQuoteOrSeparator(c));
    if (!quote)
        return name;
    std::string field = "\"";
    for (const char c : name) {
        field += c;
        if (c == '"')
            field += '"';
    }
    return field + '"';
}

std::string ErrorText(int error)
{
    return std::strerror(error);
}

bool WriteAll(int fd, const char* data, std::size_t size, int& error)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// The process's file creation mask, read without changing it (umask() can
// only be read by setting it, which would race with other threads).
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return mode_t(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
    }
    return 022;
}

TableCsvWriter::Result Failure(const std::string& path, const std::string& reason)
{
    return {false, "Couldn't save the table to \"" + path + "\": " + reason + "."};
}

} // namespace

std::size_t TableCsvWriter::SavedColumns(const FeatureTable& table, const std::vector<std::string>& names)
{
    std::vector<COLORREF> ignored;
    const std::size_t columns = table.columns.size();
    if (columns > 0 && ColumnNames::StartColours(names, table, ignored))
        return columns - 1;
    return columns;
}

std::string TableCsvWriter::HeaderLine(const FeatureTable& table, const std::vector<std::string>& names)
{
    const std::size_t saved = SavedColumns(table, names);
    const std::vector<std::string> given =
        names.size() == table.columns.size() ? names : std::vector<std::string>{};
    std::string line;
    for (std::size_t d = 0; d < saved; ++d) {
        line += Field(ColumnNames::Clean(ColumnNames::NameOf(given, d)));
        line += ',';
    }
    return line + std::string(ColumnNames::kColourName);
}

std::string TableCsvWriter::Write(int fd, const FeatureTable& table, const std::vector<std::string>& names,
                                  const std::vector<COLORREF>& colours)
{
    const std::size_t points = colours.size();
    for (const std::span<const float> column : table.columns)
        if (column.size() != points)
            return "the colours do not match the table";
    const std::size_t saved = SavedColumns(table, names);
    std::string text = HeaderLine(table, names) + '\n';
    text.reserve(kFlushAt + 4096);
    int error = 0;
    char number[32];
    for (std::size_t i = 0; i < points; ++i) {
        for (std::size_t d = 0; d < saved; ++d) {
            const float v = table.columns[d][i];
            if (!std::isfinite(v))
                return "the table holds a value that is infinite or not a number";
            // The shortest text that reads back as the same float: std::to_chars
            // guarantees the round trip, in a form the reader accepts (digits,
            // '.', 'e', signs).
            const std::to_chars_result r = std::to_chars(number, number + sizeof number, v);
            text.append(number, r.ptr);
            text += ',';
            if (text.size() >= kFlushAt) {
                if (!WriteAll(fd, text.data(), text.size(), error))
                    return ErrorText(error);
                text.clear();
            }
        }
        const std::to_chars_result r = std::to_chars(number, number + sizeof number, colours[i] & 0xFFFFFFu);
        text.append(number, r.ptr);
        text += '\n';
        if (text.size() >= kFlushAt) {
            if (!WriteAll(fd, text.data(), text.size(), error))
                return ErrorText(error);
            text.clear();
        }
    }
    if (!WriteAll(fd, text.data(), text.size(), error))
        return ErrorText(error);
    return {};
}

TableCsvWriter::Result TableCsvWriter::Save(const std::string& path, const FeatureTable& table,
                                            const std::vector<std::string>& names,
                                            const std::vector<COLORREF>& colours)
{
    namespace fs = std::filesystem;
    if (!table.HasData() || colours.size() != std::size_t(table.pointCount))
        return Failure(path, "no table to save");

    // Save over a link's target, not over the link itself.
    fs::path target = path;
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        std::error_code ec;
        target = fs::weakly_canonical(target, ec);
        if (ec)
            return Failure(path, ec.message());
    }

    // Only a regular file may be replaced: renaming over a device such as
    // /dev/null would put a plain file in its place.
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return Failure(path, "not a regular file");
    const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~CurrentUmask());

    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::string hidden = target.filename().string();
    hidden.insert(hidden.begin(), '.');
    hidden += ".XXXXXX";
    std::string temporary = (folder / hidden).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return Failure(path, ErrorText(errno));

    std::string reason = Write(fd, table, names, colours);
    if (reason.empty() && ::fchmod(fd, mode) != 0)
        reason = ErrorText(errno);
    if (reason.empty() && ::fsync(fd) != 0)
        reason = ErrorText(errno);
    if (::close(fd) != 0 && reason.empty())
        reason = ErrorText(errno);
    if (reason.empty() && ::rename(temporary.c_str(), target.c_str()) != 0)
        reason = ErrorText(errno);
    if (!reason.empty()) {
        ::unlink(temporary.c_str());
        return Failure(path, reason);
    }
    // Make the rename itself durable; the file is complete either way, so a
    // folder that cannot be synced is no failure.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}
