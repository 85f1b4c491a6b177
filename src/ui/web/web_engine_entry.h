#pragma once

#include "foundation/hook.h"

class WebSurfaces;

// Opens the web engine in this process and answers a new sandbox over it (the caller owns it):
// registers the engine's schemes and shares a GL context the way the engine would have at the
// application's start, each once. The module's entry; a test program that links the engine
// names it to `WebEngineModule::linkEngine`. Main thread, a QApplication existing.
WebSurfaces *openWebEngine(Hook<bool()> prefersDark);
