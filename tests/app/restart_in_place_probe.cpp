// Stands for the program in the restart test: its first run asks for the relaunch and ends as the
// program's entry ends; its second run, in the same process, says so and exits 7. Each run
// appends "<run> <process id> <argument count>" to the file $RESTART_PROBE_LOG.
#include "app/reset/relaunch.h"
#include "app/reset/restart_in_place.h"

#include <QCoreApplication>
#include <QFile>

int main(int argc, char **argv)
{
    QString program;
    bool second = false;
    {
        QCoreApplication app(argc, argv);
        program = QCoreApplication::applicationFilePath();
        QFile log(qEnvironmentVariable("RESTART_PROBE_LOG"));
        second = log.exists();
        if (!log.open(QIODevice::Append))
            return 2;
        log.write((second ? "second " : "first ") + QByteArray::number(app.applicationPid()) + ' '
                  + QByteArray::number(argc) + '\n');
    }
    if (second)
        return 7;
    setRelaunchInProgress(true);
    return RestartInPlace::afterRun(0, program);
}
