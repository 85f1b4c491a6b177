#pragma once

#include "diagnostics/help/help_page.h"
#include "diagnostics/help/help_registry.h"

#include <QHash>
#include <QSet>

#include <mutex>

// A help surface's topic: the slug the help window opens (a redirect's target) and its page.
struct HelpTopic
{
    QString slug;
    HelpPage page;
};

// The help topics shipped with the program: the registry and the page of every live entry that
// loaded and parsed. Read whole from a resource folder, then never changed; any missing or broken
// file silently removes the help it carried. Safe to read from any thread.
class HelpCorpus
{
public:
    // Listed and searched nowhere; reachable through its surface and links only.
    static inline const QSet<QString> hiddenSlugs {QStringLiteral("incoming-webhooks")};

    // Reads "help-registry.json" and "help-<slug>.md" from `root`, each first at its top level
    // and then in its "Corpus" folder.
    static HelpCorpus load(const QString &root);
    static std::optional<HelpRegistry> loadRegistry(const QString &root);
    static std::optional<QString> loadPageText(const QString &slug, const QString &root);

    const std::optional<HelpRegistry> &registry() const { return m_registry; }
    const QHash<QString, HelpPage> &pages() const { return m_pages; }
    const HelpPage *page(const QString &slug) const;

    // The surface's topic, or none when nothing is to be drawn there.
    std::optional<HelpTopic> topicForSurface(HelpSurface surface) const;
    // The pages of live, listed entries of one category, in registry order.
    QList<HelpPage> pagesInCategory(HelpCategory category) const;
    // Pages whose question, answer, body or entry quotes hold the query, trimmed and lower-cased;
    // in list order, without ranking. A blank query finds nothing.
    QList<HelpPage> search(const QString &query) const;
    bool matches(const HelpPage &page, const QString &normalisedQuery) const;

private:
    std::optional<HelpRegistry> m_registry;
    QHash<QString, HelpPage> m_pages;
};

// The program's one corpus, read on first use from its resource folder (the resources compiled
// into the program unless given another); the first caller reads it while others wait.
class SharedHelpCorpus
{
public:
    static inline const QString programResources = QStringLiteral(":");

    explicit SharedHelpCorpus(QString root = programResources);
    SharedHelpCorpus(const SharedHelpCorpus &) = delete;
    SharedHelpCorpus &operator=(const SharedHelpCorpus &) = delete;

    const HelpCorpus &get() const;

private:
    QString m_root;
    mutable std::once_flag m_once;
    mutable HelpCorpus m_corpus;
};
