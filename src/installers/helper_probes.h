#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// Starts the program with the given arguments (standard handles on the null device) and tells
// whether the system let it run: false when it cannot start, dies by a signal, or exits 126 or
// 127 (the exec or the loader refused it). Any other exit counts as launched, and so does a run
// still going at the limit (its group is then killed).
bool canLaunch(const QString &executable, const QStringList &arguments = {},
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// For a runtime folder carrying its own "node": whether "node --version" launches. None when
// the folder has no executable "node" (no check needed). With a `bound`, a run still going then
// has its group killed and reads as not launching: the caller cannot wait longer.
std::optional<bool> runtimeNodeRuns(const QString &runtimeFolder,
                                    std::optional<std::chrono::milliseconds> bound = {});

bool isExecutableFile(const QString &path);
