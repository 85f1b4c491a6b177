#pragma once

#include "diagnostics/help/help_corpus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace TestSupport {

// A help corpus folder written for one test: a registry and pages in a temporary folder that
// HelpCorpus::load reads as it reads the program's resources.
class CorpusFolder
{
public:
    void write(const QString &name, const QByteArray &content) const
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // A page answering "It is so." since "1.0", in the top level or under `folder`.
    void writePage(const QString &slug, const QString &question,
                   const QString &body = QStringLiteral("Body."),
                   const QString &folder = QString()) const
    {
        write(folder + "help-" + slug + ".md",
              QString("---\nslug: %1\nquestion: %2\nanswer: It is so.\nsurfaces: []\n"
                      "since: 1.0\n---\n%3\n")
                  .arg(slug, question, body)
                  .toUtf8());
    }
    // A registry of these entries (a comma-separated list of entry objects), without waivers.
    void writeRegistry(const QByteArray &entries, const QString &folder = QString()) const
    {
        write(folder + "help-registry.json", R"({"entries": [)" + entries + R"(], "waivers": []})");
    }
    HelpCorpus load() const { return HelpCorpus::load(m_dir.path()); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// One registry entry object; `surfaces` and `quotes` are the lists' JSON contents.
inline QByteArray helpEntry(const char *slug, const char *category = "normal",
                            const char *surfaces = "", const char *status = "live",
                            const char *quotes = "")
{
    return QString(R"({"slug": "%1", "status": "%4", "category": "%2", "surfaces": [%3],
                       "quotes": [%5]})")
        .arg(slug, category, surfaces, status, quotes)
        .toUtf8();
}

} // namespace TestSupport
