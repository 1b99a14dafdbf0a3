/*
 * Turns a feature table and one colour per point into comma-separated text and stores it under a
 * path. Save opens a SafeFileWriter, lets Write fill its descriptor, then commits, or cancels when
 * Write hands back a reason. Write and HeaderLine both take their column count from SavedColumns,
 * so the header and the rows have the same number of fields. Errors travel as strings, and an
 * empty one means success.
 */
#include "data/TableCsvWriter.h"

#include "data/ColumnNames.h"
#include "data/SafeFileWriter.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include <unistd.h>

namespace {

// Write gathers about this many bytes between calls of WriteAll, so a large table does not cost a
// system call per number.
constexpr std::size_t kFlushAt = std::size_t(1) << 20;

bool IsBlankOrQuoteOrSeparator(char c)
{
    return c == ',' || c == '\t' || c == '"' || c == ' ';
}

// name as a field of the header line: quoted (quotes doubled) when it holds a
// separator or a quote, or when blanks at its ends would be dropped on reading.
std::string Field(const std::string& name)
{
    // The empty test comes first because front and back must not be called on an empty string.
    bool quote = name.empty() || name.front() == ' ' || name.back() == ' ';
    // Inner blanks alone need no quotes: a b stays bare, while a,b becomes "a,b".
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

// Loops because write may take only part of the bytes. On false, error holds errno, or EIO when
// write took nothing, and part of the data may already be written.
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

TableCsvWriter::Result Failure(const std::string& reason)
{
    return {false, reason};
}

} // namespace

std::size_t TableCsvWriter::SavedColumns(const FeatureTable& table, const std::vector<std::string>& names)
{
    std::vector<COLORREF> ignored;
    const std::size_t columns = table.columns.size();
    // Without the test for zero columns, columns - 1 could wrap around to a huge count.
    if (columns > 0 && ColumnNames::StartColours(names, table, ignored))
        return columns - 1;
    return columns;
}

std::string TableCsvWriter::HeaderLine(const FeatureTable& table, const std::vector<std::string>& names)
{
    const std::size_t saved = SavedColumns(table, names);
    // A list of the wrong length is dropped whole: 3 names for 4 columns count as none.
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
    // Checked before any output, because the loops below index every column by the colour's
    // position.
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
            // Earlier rows may already have reached fd here, so the caller has to discard the
            // output, as Save does with Cancel.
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
        // The mask drops the top byte: 0xFF0000FF is written as 255.
        const std::to_chars_result r = std::to_chars(number, number + sizeof number, colours[i] & 0xFFFFFFu);
        text.append(number, r.ptr);
        text += '\n';
        if (text.size() >= kFlushAt) {
            if (!WriteAll(fd, text.data(), text.size(), error))
                return ErrorText(error);
            text.clear();
        }
    }
    // Writes what is left below the flush limit; with nothing left, WriteAll succeeds at once.
    if (!WriteAll(fd, text.data(), text.size(), error))
        return ErrorText(error);
    return {};
}

TableCsvWriter::Result TableCsvWriter::Save(const std::string& path, const FeatureTable& table,
                                            const std::vector<std::string>& names,
                                            const std::vector<COLORREF>& colours)
{
    if (!table.HasData() || colours.size() != std::size_t(table.pointCount))
        return Failure("no table to save");
    SafeFileWriter file;
    if (!file.Begin(path))
        return Failure(file.Error());
    if (std::string reason = Write(file.Descriptor(), table, names, colours); !reason.empty()) {
        file.Cancel();
        return Failure(reason);
    }
    if (!file.Commit())
        return Failure(file.Error());
    return {};
}
