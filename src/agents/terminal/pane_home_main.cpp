// tallowin-pane-home: a pane's home as a small program of its own, so that what stays beside the
// pane's program for its whole life is this program's image, not a copy of the desktop
// program's heap. Started as `tallowin-pane-home <program> <argument zero> [arguments...]` in
// the pane's terminal and folder, with the program's environment; it execs the program in the
// home's child.
#include "agents/terminal/pane_home.h"

#include <unistd.h>

extern char **environ;

namespace {

char *const *homeArguments = nullptr;

[[noreturn]] void startProgram(const void *)
{
    execve(homeArguments[1], homeArguments + 2, environ);
    _exit(127);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return 127;
    homeArguments = argv;
    PaneHome::run(startProgram, nullptr);
}
