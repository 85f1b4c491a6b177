// A stand-in for the MCP runtime: records its arguments and TALLOWIN_* environment in the file
// named by STAND_IN_RECORD ("arg=<word>" and "env=<NAME>=<value>" lines), echoes standard input
// to standard output, and exits with STAND_IN_EXIT_STATUS (0 by default).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

extern char **environ;

int main(int argc, char **argv)
{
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
    char buffer[4096];
    ssize_t count = 0;
    while ((count = read(STDIN_FILENO, buffer, sizeof buffer)) > 0) {
        for (ssize_t done = 0; done < count;) {
            const ssize_t written = write(STDOUT_FILENO, buffer + done, size_t(count - done));
            if (written <= 0)
                return 99;
            done += written;
        }
    }
    const char *status = std::getenv("STAND_IN_EXIT_STATUS");
    return status ? std::atoi(status) : 0;
}
