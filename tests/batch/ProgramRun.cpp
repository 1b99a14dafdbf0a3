/*
 * Starts the program as a child process with an edited copy of the test's environment and an
 * optional memory limit, then waits and hands back its exit code and error text.
 */
#include "batch/ProgramRun.h"

#include <QProcess>

#include <sys/resource.h>

ProgramRun RunProgram(const QStringList& args, const std::function<void(QProcessEnvironment&)>& edit,
                      int timeoutMs, std::size_t addressSpace)
{
    QString binary = qEnvironmentVariable("KORDANE_BINARY");
    if (binary.isEmpty())
        binary = QStringLiteral(KORDANE_BINARY_PATH);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    edit(env);
    process.setProcessEnvironment(env);
    if (addressSpace != 0)
        process.setChildProcessModifier([addressSpace] {
            // In the child between fork and exec: only async-signal-safe calls.
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            // Only the soft limit changes; the hard limit read above is written back as it was.
            limit.rlim_cur = rlim_t(addressSpace);
            setrlimit(RLIMIT_AS, &limit);
        });
    process.start(binary, args);
    ProgramRun run;
    // A failed start or a timeout returns the initial code -1 with empty err; destroying process
    // then kills a child still running.
    if (!process.waitForFinished(timeoutMs))
        return run;
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

void NoDisplay(QProcessEnvironment& env)
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM"})
        env.remove(name);
}

void WithDisplay(QProcessEnvironment&)
{
}
