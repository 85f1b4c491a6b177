/*
 * Loads the help registry and its pages from a resource folder and answers lookups by slug,
 * surface, category and search text. Surface and category lookups go through the registry to the
 * page table, and search runs over the category lists, so a missing registry or page gives fewer
 * results, not an error. The shared wrapper loads the corpus once, on first use.
 */
#include "help_corpus.h"

#include <QFile>

namespace {
// The file's bytes, first at the folder's top level and then in "Corpus"; none when neither
// reads.
std::optional<QByteArray> readHelpResource(const QString &root, const QString &name)
{
    // The first file that opens wins, even an empty one: with root ":" the registry is tried as
    // ":/help-registry.json", then as ":/Corpus/help-registry.json".
    for (const QString &folder : {root, root + QStringLiteral("/Corpus")}) {
        QFile file(folder + u'/' + name);
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    return std::nullopt;
}
} // namespace

HelpCorpus HelpCorpus::load(const QString &root)
{
    HelpCorpus corpus;
    corpus.m_registry = loadRegistry(root);
    if (!corpus.m_registry)
        return corpus;
    for (const HelpRegistry::Entry &entry : corpus.m_registry->liveEntries()) {
        const std::optional<QString> text = loadPageText(entry.slug, root);
        if (!text)
            continue;
        std::optional<HelpPage> page = HelpPage::parse(*text);
        // The slug check keeps a page's own slug equal to its key, which matches() relies on to
        // find the page's registry entry.
        if (page && page->slug == entry.slug)
            corpus.m_pages.insert(entry.slug, std::move(*page));
    }
    return corpus;
}

std::optional<HelpRegistry> HelpCorpus::loadRegistry(const QString &root)
{
    const std::optional<QByteArray> file
        = readHelpResource(root, QStringLiteral("help-registry.json"));
    return file ? HelpRegistry::decode(*file) : std::nullopt;
}

std::optional<QString> HelpCorpus::loadPageText(const QString &slug, const QString &root)
{
    const std::optional<QByteArray> file
        = readHelpResource(root, QStringLiteral("help-") + slug + QStringLiteral(".md"));
    return file ? std::optional(QString::fromUtf8(*file)) : std::nullopt;
}

// The pointer refers into this corpus's table and must not be kept beyond it; null when no page
// loaded for the slug.
const HelpPage *HelpCorpus::page(const QString &slug) const
{
    const auto it = m_pages.constFind(slug);
    return it == m_pages.constEnd() ? nullptr : &*it;
}

std::optional<HelpTopic> HelpCorpus::topicForSurface(HelpSurface surface) const
{
    if (!m_registry)
        return std::nullopt;
    const std::optional<QString> slug = m_registry->slugForSurface(surface);
    const HelpPage *found = slug ? page(*slug) : nullptr;
    if (!found)
        return std::nullopt;
    return HelpTopic {*slug, *found};
}

QList<HelpPage> HelpCorpus::pagesInCategory(HelpCategory category) const
{
    QList<HelpPage> listed;
    if (!m_registry)
        return listed;
    // Walks the registry because the page hash has no order. Hidden slugs are dropped here, which
    // keeps them out of search too.
    for (const HelpRegistry::Entry &entry : m_registry->liveEntries()) {
        if (entry.category != category || hiddenSlugs.contains(entry.slug))
            continue;
        if (const HelpPage *found = page(entry.slug))
            listed.append(*found);
    }
    return listed;
}

QList<HelpPage> HelpCorpus::search(const QString &query) const
{
    // QString::toLower follows Unicode's default case mapping, whatever the locale.
    const QString normalised = query.trimmed().toLower();
    QList<HelpPage> found;
    // Every string contains the empty string, so without this return a query of spaces would list
    // every page.
    if (normalised.isEmpty())
        return found;
    for (HelpCategory category : allHelpCategories()) {
        for (const HelpPage &candidate : pagesInCategory(category)) {
            if (matches(candidate, normalised))
                found.append(candidate);
        }
    }
    return found;
}

// Lowers only the page's text, so the caller must lower the query: "Webhook" would never match the
// lowered "webhook".
bool HelpCorpus::matches(const HelpPage &page, const QString &normalisedQuery) const
{
    if (page.question.toLower().contains(normalisedQuery)
        || page.answer.toLower().contains(normalisedQuery)
        || page.body.toLower().contains(normalisedQuery))
        return true;
    const std::optional<HelpRegistry::Entry> entry
        = m_registry ? m_registry->entryForSlug(page.slug) : std::nullopt;
    return entry
        && std::any_of(entry->quotes.cbegin(), entry->quotes.cend(), [&](const QString &quote) {
               return quote.toLower().contains(normalisedQuery);
           });
}

SharedHelpCorpus::SharedHelpCorpus(QString root)
    : m_root(std::move(root))
{ }

const HelpCorpus &SharedHelpCorpus::get() const
{
    // If the load throws, the flag stays unset and the next caller tries again. Once loaded,
    // m_corpus is not written again, so the returned reference needs no lock.
    std::call_once(m_once, [this] { m_corpus = HelpCorpus::load(m_root); });
    return m_corpus;
}
