// A stand-in for the MCP runtime: records its arguments and TALLOWIN_* environment in the file
// named by STAND_IN_RECORD ("arg=<word>" and "env=<NAME>=<value>" lines), echoes standard input
// to standard output, and exits with STAND_IN_EXIT_STATUS (0 by default).
// STAND_IN_REPLY, when set, is written instead of the echo once standard input ends.
// STAND_IN_HANG makes it never end; with the value "ignore-term" it also ignores SIGTERM.
// STAND_IN_PID_FILE receives its process id.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

extern char **environ;

namespace {

bool writeAll(const char *data, size_t size)
{
    for (size_t done = 0; done < size;) {
        const ssize_t written = write(STDOUT_FILENO, data + done, size - done);
        if (written <= 0)
            return false;
        done += size_t(written);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (const char *path = std::getenv("STAND_IN_PID_FILE")) {
        if (FILE *file = std::fopen(path, "w")) {
            std::fprintf(file, "%d\n", int(getpid()));
            std::fclose(file);
        }
    }
    if (const char *path = std::getenv("STAND_IN_RECORD")) {
        if (FILE *record = std::fopen(path, "w")) {
            for (int i = 1; i < argc; ++i)
                std::fprintf(record, "arg=%s\n", argv[i]);
            for (char **entry = environ; *entry; ++entry) {
                if (std::strncmp(*entry, "TALLOWIN_", 9) == 0)
                    std::fprintf(record, "env=%s\n", *entry);
            }
            std::fclose(record);
        }
    }
    if (const char *hang = std::getenv("STAND_IN_HANG")) {
        if (std::strcmp(hang, "ignore-term") == 0)
            std::signal(SIGTERM, SIG_IGN);
        while (true)
            pause();
    }
    const char *reply = std::getenv("STAND_IN_REPLY");
    char buffer[4096];
    ssize_t count = 0;
    while ((count = read(STDIN_FILENO, buffer, sizeof buffer)) > 0) {
        if (!reply && !writeAll(buffer, size_t(count)))
            return 99;
    }
    if (reply && !writeAll(reply, std::strlen(reply)))
        return 99;
    const char *status = std::getenv("STAND_IN_EXIT_STATUS");
    return status ? std::atoi(status) : 0;
}
