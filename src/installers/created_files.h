#pragma once

#include <QMutex>
#include <QSet>
#include <QString>

#include <optional>

// The files this program created in the AI tools' folders (a file it only edited is not one),
// so that finding a tool never takes what this program left there for the tool's own. Kept one
// path a line in a file of the application data folder, read at the first question and added
// to as the store creates files. Any thread.
class CreatedFiles
{
public:
    // `record`: the file the list is kept in; none keeps it in memory only.
    explicit CreatedFiles(std::optional<QString> record = std::nullopt);
    CreatedFiles(const CreatedFiles &) = delete;
    CreatedFiles &operator=(const CreatedFiles &) = delete;

    // The program's own list: "created-tool-files" in the application data folder.
    static QString defaultRecordPath();

    // This program created the file at `path` (absolute); kept in the record at once.
    void note(const QString &path);
    bool contains(const QString &path) const;

private:
    void loadLocked() const;

    const std::optional<QString> m_record;
    mutable QMutex m_lock;
    mutable bool m_loaded = false;
    mutable QSet<QString> m_paths;
};
