#pragma once

class AppContext;

// Gives the loopback server's room and team endpoints the selected workspace, its roster and
// the library's casting, and installs them as the server's "/rooms" and "/teams" providers
// (they answer while the debug mirror is attached).
void wireLoopbackWrites(AppContext &context);
