/*
 * Describes planned edits of configuration files, decides which of them would change anything, and
 * turns failures into text for the user. A change compares the text read when planning with the
 * text wanted, and plans and path filters build on that one test. Reading a JSON file passes
 * through three stages, the file, its text and its parsed value, each with its own kind of
 * failure.
 */
#include "install_plan.h"

#include "config_file_system.h"
#include "config_merge.h"

namespace {

bool isJSONPath(const QString &path)
{
    return path.endsWith(QLatin1String(".json"));
}

} // namespace

bool ConfigChange::isNoOp() const
{
    if (!before)
        return false;
    // The cheap text comparison comes first; parsing only settles JSON that differs in layout,
    // such as {"a":1} against { "a": 1 }. If either side does not parse, the edit counts as a
    // change.
    if (*before == after)
        return true;
    if (!isJSONPath(path))
        return false;
    const auto old = ConfigJSON::parse(before->toUtf8());
    const auto wanted = ConfigJSON::parse(after.toUtf8());
    if (!std::holds_alternative<ConfigJSON::Value>(old)
        || !std::holds_alternative<ConfigJSON::Value>(wanted))
        return false;
    return std::get<ConfigJSON::Value>(old) == std::get<ConfigJSON::Value>(wanted);
}

bool ConfigPlan::hasEffectiveChanges() const
{
    return std::any_of(changes.cbegin(), changes.cend(),
                       [](const ConfigChange &change) { return !change.isNoOp(); });
}

// With `under` "/p/" and `outside` "/p/x/", a change to "/p/a" counts and one to "/p/x/b" does
// not. An empty `outside` excludes any non-empty path.
bool hasEffectiveChange(const QList<ConfigChange> &changes, const QString &under,
                        const QString &outside)
{
    return std::any_of(changes.cbegin(), changes.cend(), [&](const ConfigChange &change) {
        return change.path.startsWith(under) && !change.path.startsWith(outside)
            && !change.isNoOp();
    });
}

QString InstallerError::description() const
{
    switch (m_kind) {
    case Kind::ValidationFailed:
        if (m_text.endsWith(QLatin1String(".toml")))
            return QStringLiteral("The config file at %1 isn't TOML this app can edit safely, so "
                                  "it was left untouched.")
                .arg(m_text);
        return QStringLiteral("The config file at %1 isn't valid JSON, so it was left untouched.")
            .arg(m_text);
    case Kind::ConcurrentEdit:
        return m_text + QStringLiteral(" changed while it was being updated. Try again.");
    case Kind::PermissionDenied:
        return QStringLiteral("No permission to write %1.").arg(m_text);
    case Kind::VerificationFailed:
        return QStringLiteral("The change to %1 didn't verify, so it was rolled back.").arg(m_text);
    case Kind::Io:
        return m_text;
    }
    return m_text;
}

QString FileSystemError::description() const
{
    // The three-argument arg() fills all places in one pass, so a "%1" inside a path is not
    // replaced.
    return QStringLiteral("Couldn't %1 %2: %3").arg(operation, path, reason);
}

QString failureDescription(const InstallerFailure &failure)
{
    return std::visit([](const auto &error) { return error.description(); }, failure);
}

InstallerResult<JSONObjectFile> readJSONObject(const QString &path, const ConfigFileSystem &fs)
{
    const ConfigFileSystem::Read read = fs.read(path);
    // A missing file is a success with no text and an empty object, so callers can plan its
    // creation.
    if (read.status == ConfigFileSystem::Read::Status::Missing)
        return JSONObjectFile {};
    if (read.status == ConfigFileSystem::Read::Status::Failed)
        return FileSystemError {QStringLiteral("read"), path, read.failureText()};
    const auto text = read.text();
    if (!text)
        return InstallerError::io(QStringLiteral("unreadable: ") + path);
    auto parsed = ConfigJSON::parse(read.bytes);
    if (const auto *error = std::get_if<ConfigJSON::SyntaxError>(&parsed))
        return *error;
    ConfigJSON::Value &value = std::get<ConfigJSON::Value>(parsed);
    if (!value.isObject())
        return InstallerError::validationFailed(path);
    // The object is moved out of the parse result, which is not used afterwards.
    return JSONObjectFile {*text, std::move(value.object())};
}

bool isValidConfigContent(const QString &path, const QString &content)
{
    if (isJSONPath(path))
        return ConfigJSON::isValidDocument(content.toUtf8());
    if (path.endsWith(QLatin1String(".toml")))
        return !content.trimmed().isEmpty() && ConfigMerge::isValidTOML(content);
    return !content.trimmed().isEmpty();
}
