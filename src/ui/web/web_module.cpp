// The web engine module: the one library of the program that links Qt WebEngine, loaded by
// `WebEngineModule` on first use.
#include "ui/web/web_engine_entry.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT WebSurfaces *tallowinOpenWebEngine(Hook<bool()> prefersDark)
{
    return openWebEngine(std::move(prefersDark));
}
