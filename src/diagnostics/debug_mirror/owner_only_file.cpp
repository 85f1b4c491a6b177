#include "diagnostics/debug_mirror/owner_only_file.h"

#include "foundation/snapshot_file.h"

#include <QFileInfo>

void writeOwnerOnlyFile(const QString &text, const QString &path)
{
    // The snapshot writer would create a missing folder; a token never lands anywhere new.
    if (!QFileInfo(path).absoluteDir().exists())
        return;
    SnapshotFile::writeBytes(path, text.toUtf8(), SnapshotFile::Privacy::OwnerOnly);
}
