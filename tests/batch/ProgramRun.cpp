#include "batch/ProgramRun.h"

#include <QProcess>

ProgramRun RunProgram(const QStringList& args, const std::function<void(QProcessEnvironment&)>& edit,
                      int timeoutMs)
{
    QString binary = qEnvironmentVariable("KORDANE_BINARY");
    if (binary.isEmpty())
        binary = QStringLiteral(KORDANE_BINARY_PATH);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    edit(env);
    process.setProcessEnvironment(env);
    process.start(binary, args);
    ProgramRun run;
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
