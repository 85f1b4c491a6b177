// The relaunch waiter: started detached by a factory reset with the old instance's process id
// and the program's path, it waits for that process to exit and then becomes the program.
#include "app/reset/relaunch_waiter.h"

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return RelaunchWaiter::run(arguments);
}
