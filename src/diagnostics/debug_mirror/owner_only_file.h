#pragma once

#include <QString>

// Writes a secret (a token) that only this user may read: 0600, the text as UTF-8 with no line
// end. Folders are not created; every failure is silent, as the callers keep the secret in
// memory either way.
void writeOwnerOnlyFile(const QString &text, const QString &path);
