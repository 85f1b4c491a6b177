#pragma once

// An invariant the code relies on, checked where it must hold. A broken one is logged with its
// condition and place; the Check and Sanitize builds then stop the program there, so the fault
// shows where it was made, while a release build runs `recovery` (a statement: `return`,
// `return {}`, `break`, or nothing) and carries on.
//
//     TALLOWIN_ASSERT(index < rows.size(), return {});
#define TALLOWIN_ASSERT(condition, recovery)                                                       \
    if (condition) {                                                                               \
    } else {                                                                                       \
        ::tallowinAssertionFailed(#condition, __FILE__, __LINE__);                                 \
        recovery;                                                                                  \
    }                                                                                              \
    do {                                                                                           \
    } while (false)

// Logs the broken condition; stops the program in the Check and Sanitize builds.
void tallowinAssertionFailed(const char *condition, const char *file, int line);
// Whether a broken assertion stops the program: true in the Check and Sanitize builds.
bool tallowinAssertionsStop();
