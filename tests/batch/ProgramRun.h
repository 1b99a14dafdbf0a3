#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// The program itself, run with the environment changed by edit: its exit code
// (-1 when it did not end normally: a crash, an abort, a hang past timeoutMs)
// and what it printed on standard error. KORDANE_BINARY, when set, names
// another build of it.
struct ProgramRun {
    int code = -1;
    QString err;
};

ProgramRun RunProgram(const QStringList& args, const std::function<void(QProcessEnvironment&)>& edit,
                      int timeoutMs = 120000);

// Environment edits: no display server of any kind, or the test's own.
void NoDisplay(QProcessEnvironment& env);
void WithDisplay(QProcessEnvironment& env);
