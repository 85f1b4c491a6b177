#pragma once

// Keeps every shared library loaded now in memory until the process ends, whoever closes it
// later. For the leak check of a sanitized build, which reports at exit: a leak inside a library
// already unloaded by then (the graphics stack closes its driver as the window system goes) has
// no name a suppression could match.
void keepLoadedLibrariesUntilExit();
