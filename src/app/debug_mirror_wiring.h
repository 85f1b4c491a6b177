#pragma once

class AppContext;

// Gives the debug mirror's routes what they read beyond its rings: the dispatch lifecycle
// records, the in-process model turns, the object namings of the selected workspace and the
// API client.
void wireDebugMirrorSources(AppContext &context);
