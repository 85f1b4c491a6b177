#pragma once

#include "installers/config_json.h"
#include "installers/install_plan.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Files and values the installer tests share.
namespace InstallerTests {

// A fixture file's bytes ("claude.json", "config.toml", ...).
QByteArray fixture(const QString &name);
QByteArray readBytes(const QString &path);
// Writes the file and any missing parent folders.
void writeBytes(const QString &path, const QByteArray &bytes);
bool exists(const QString &path);
// The JSON object in a file or text; an empty object when it does not parse.
ConfigJSON::Object objectIn(const QByteArray &json);
ConfigJSON::Object objectAt(const QString &path);
// Names in a folder whose name begins with `prefix`, sorted.
QStringList namesIn(const QString &folder, const QString &prefix = {});
// The description of a failure, or "" for none: tests compare what the user would read.
QString describe(const std::optional<InstallerFailure> &failure);
// A copy of the built helper at `folder`/tallowin-mcp-helper with the stand-in runtime at
// `folder`/runtime/tallowin-mcp; the helper's path.
QString placeHelperWithRuntime(const QString &folder);
QString builtHelper();
QString standInRuntime();

} // namespace InstallerTests
