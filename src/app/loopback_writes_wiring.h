#pragma once

class AppContext;

// Gives the loopback server's room and team endpoints the selected workspace, its roster and
// the library's casting, as the debug mirror's "/rooms" and "/teams" providers (they answer
// while the mirror is attached with its injector).
void wireLoopbackWrites(AppContext &context);
