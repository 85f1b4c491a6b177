#pragma once

#include <QtGlobal>

typedef struct _GError GError;

// Maps a failure reported by libsecret, GDBus or GIO to a keyring status.
qint32 keyringStatusForError(const GError *error);
