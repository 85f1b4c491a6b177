#pragma once

#include "api/client_id.h"
#include "config_json.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>
#include <variant>

class ConfigFileSystem;

// The edit of one file as the whole text read when planning and the whole text wanted. An empty
// `after` asks for the file's removal.
struct ConfigChange
{
    QString path;
    std::optional<QString> before; // absent: no file, or not readable as text
    QString after;
    QString summary;

    // True when applying would leave the file as it is: texts equal, or for a ".json" path
    // both parse and are equal as values.
    bool isNoOp() const;
    friend bool operator==(const ConfigChange &, const ConfigChange &) = default;
};

// The ordered edits for one tool.
struct ConfigPlan
{
    ClientID client = ClientID::Claude;
    QList<ConfigChange> changes;

    bool hasEffectiveChanges() const;
    friend bool operator==(const ConfigPlan &, const ConfigPlan &) = default;
};

// True when some change that is no no-op has a path beginning with `under` and not with
// `outside` (plain text prefixes).
bool hasEffectiveChange(const QList<ConfigChange> &changes, const QString &under,
                        const QString &outside);

// The inputs of planning.
struct InstallPlanContext
{
    QUrl projectRoot;
    QString workspaceId;
    QString helperPath;
    std::optional<QString> agentId;
    std::optional<QString> scopeId;
    std::optional<QString> scopeFile;

    friend bool operator==(const InstallPlanContext &, const InstallPlanContext &) = default;
};

// The error of planning and writing, with the text the user reads.
class InstallerError
{
public:
    enum class Kind { ValidationFailed, ConcurrentEdit, PermissionDenied, VerificationFailed, Io };

    InstallerError(Kind kind, QString text)
        : m_kind(kind)
        , m_text(std::move(text))
    { }
    static InstallerError validationFailed(const QString &path)
    {
        return {Kind::ValidationFailed, path};
    }
    static InstallerError concurrentEdit(const QString &path)
    {
        return {Kind::ConcurrentEdit, path};
    }
    static InstallerError permissionDenied(const QString &path)
    {
        return {Kind::PermissionDenied, path};
    }
    static InstallerError verificationFailed(const QString &path)
    {
        return {Kind::VerificationFailed, path};
    }
    static InstallerError io(const QString &message) { return {Kind::Io, message}; }

    Kind kind() const { return m_kind; }
    // The path, or the message of `io`.
    const QString &text() const { return m_text; }
    QString description() const;

    friend bool operator==(const InstallerError &, const InstallerError &) = default;

private:
    Kind m_kind;
    QString m_text;
};

// A file operation the system refused, passed on as it came ("copy", the path, the system's
// reason).
struct FileSystemError
{
    QString operation;
    QString path;
    QString reason;
    QString description() const;
    friend bool operator==(const FileSystemError &, const FileSystemError &) = default;
};

// What planning and applying fail with: an installer error, the JSON reader's own error, or a
// file operation's error, each passed up unchanged.
using InstallerFailure = std::variant<InstallerError, ConfigJSON::SyntaxError, FileSystemError>;
QString failureDescription(const InstallerFailure &failure);

// A value, or the failure that stopped its making.
template<typename T> class InstallerResult
{
public:
    InstallerResult(T value)
        : m_outcome(std::in_place_index<0>, std::move(value))
    { }
    InstallerResult(InstallerFailure failure)
        : m_outcome(std::in_place_index<1>, std::move(failure))
    { }
    InstallerResult(InstallerError error)
        : InstallerResult(InstallerFailure(std::move(error)))
    { }
    InstallerResult(ConfigJSON::SyntaxError error)
        : InstallerResult(InstallerFailure(std::move(error)))
    { }
    InstallerResult(FileSystemError error)
        : InstallerResult(InstallerFailure(std::move(error)))
    { }

    bool ok() const { return m_outcome.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T &value() const & { return std::get<0>(m_outcome); }
    T &&value() && { return std::get<0>(std::move(m_outcome)); }
    const T *operator->() const { return &std::get<0>(m_outcome); }
    const T &operator*() const & { return std::get<0>(m_outcome); }
    const InstallerFailure &failure() const { return std::get<1>(m_outcome); }

private:
    std::variant<T, InstallerFailure> m_outcome;
};

// A JSON configuration file as read: its text (absent for a missing file) and its object.
struct JSONObjectFile
{
    std::optional<QString> text;
    ConfigJSON::Object object;
};

// Reads a JSON configuration file: a missing file gives (absent, {}); bytes that are not UTF-8
// fail with io "unreadable: <path>"; JSON that does not parse fails with the parser's error; a
// top level that is no object fails with validationFailed.
InstallerResult<JSONObjectFile> readJSONObject(const QString &path, const ConfigFileSystem &fs);

// The check the file store runs on every new content: a ".json" path must parse with an object
// or an array at the top; any other path must hold more than white space.
bool isValidConfigContent(const QString &path, const QString &content);
