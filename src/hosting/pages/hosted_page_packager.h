#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class UserDefaults;

// A single page as the smallest publishable package (one "index.html" and its title), the
// project name suggested for it, and the memory of which hosted project each page was last
// published as ("tallowin.hosting.pageProjects", page key to project id).
namespace HostedPagePackager {

struct Package
{
    struct File
    {
        // The published path ("index.html", "img/a.png").
        QString path;
        QByteArray data;
        bool operator==(const File &) const = default;
    };

    QList<File> files;
    // 1 to 80 characters.
    std::optional<QString> title;
    bool operator==(const Package &) const = default;
};

inline const QString pageProjectsKey = QStringLiteral("tallowin.hosting.pageProjects");

Package package(const QByteArray &html);

// The text of the page's first title element (within its first 64,000 UTF-16 units), with
// "&amp;" decoded, whitespace collapsed, invisibles removed, at most 80 characters; none when
// nothing is left.
std::optional<QString> title(const QString &text);

// The title, else the file name without its extension, else "Page".
QString suggestedName(const std::optional<QString> &title, const QString &filename);

// The hosted project the page was last published as; none when not remembered or when the
// stored value is not a map of texts.
std::optional<QString> projectID(const QString &pageKey, const UserDefaults &defaults);
void remember(const QString &projectId, const QString &pageKey, UserDefaults &defaults);

} // namespace HostedPagePackager
