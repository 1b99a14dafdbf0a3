#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>

// The program itself, run with the environment changed by edit: its exit code
// (-1 when it did not end normally: a crash, an abort, a hang past timeoutMs)
// and what it printed on standard error. KORDANE_BINARY, when set, names
// another build of it. A non-zero addressSpace limits the program's address
// space to that many bytes (RLIMIT_AS), as a user's limit or a small machine
// would.
struct ProgramRun {
    int code = -1;
    QString err;
};

ProgramRun RunProgram(const QStringList& args, const std::function<void(QProcessEnvironment&)>& edit,
                      int timeoutMs = 120000, std::size_t addressSpace = 0);

// Environment edits: no display server of any kind, or the test's own.
void NoDisplay(QProcessEnvironment& env);
void WithDisplay(QProcessEnvironment& env);
