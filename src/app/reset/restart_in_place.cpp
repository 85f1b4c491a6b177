/*
 * Turns a finished run into a fresh one by replacing the process image, but only when the relaunch
 * flag was set during the run.
 */
#include "app/reset/restart_in_place.h"

#include "app/reset/relaunch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <vector>

namespace RestartInPlace {

int afterRun(int code, const QString &program)
{
    if (!relaunchInProgress())
        return code;
    const QByteArray path = program.toLocal8Bit();
    // The array ends in a null pointer, as `execv` requires, and its first entry points into
    // `path`, which must stay alive until the call.
    std::vector<char *> argv {const_cast<char *>(path.constData()), nullptr};
    ::execv(path.constData(), argv.data());
    std::fprintf(stderr, "tallowin: could not start again after the reset: %s\n",
                 std::strerror(errno));
    return 1;
}

} // namespace RestartInPlace
