/*
 * Turns role ids and agent kinds into text for display, from a fixed role table and the provider
 * registry. Both label functions try their known names first and fall back to capitalising the raw
 * text, so an unknown value still gets a readable label. The table and the index over it are built
 * on first use and not modified afterwards.
 */
#include "role_labels.h"

#include "agents/providers/provider_registry.h"
#include "tallowin_kit/coordination_contract.h"

#include <QHash>

// Kept as a list because callers get the rows in this order; roleLabel() builds its own hash for
// lookups. Ids must stay unique: in that hash a later row would replace an earlier one with the
// same id, while the list would still show both.
const QList<QPair<QString, QString>> &roleLabels()
{
    static const QList<QPair<QString, QString>> table {
        {QStringLiteral("coordinator"), QStringLiteral("Coordinator / Project Manager")},
        {QStringLiteral("product"), QStringLiteral("Product Strategist / Spec Writer")},
        {QStringLiteral("research"), QStringLiteral("Researcher")},
        {QStringLiteral("architecture"), QStringLiteral("Architect")},
        {QStringLiteral("implementation"), QStringLiteral("Implementer / Coding")},
        {QStringLiteral("debugging"), QStringLiteral("Debugger / Refactorer")},
        {QStringLiteral("review"), QStringLiteral("Reviewer")},
        {QStringLiteral("qa"), QStringLiteral("QA / Test Automation")},
        {QStringLiteral("devops"), QStringLiteral("DevOps / Release")},
        {QStringLiteral("security"), QStringLiteral("Security / Privacy / Compliance")},
        {QStringLiteral("analysis"), QStringLiteral("Data / BI Analyst")},
        {QStringLiteral("data-engineering"), QStringLiteral("Data Engineer / Scientist")},
        {QStringLiteral("ux-research"), QStringLiteral("UX Researcher")},
        {QStringLiteral("design"), QStringLiteral("Designer / Accessibility")},
        {QStringLiteral("ux-design"), QStringLiteral("User Experience Designer")},
        {QStringLiteral("user-advocate"), QStringLiteral("User Perspective Advocate")},
        {QStringLiteral("writing"), QStringLiteral("Writer / Content")},
        {QStringLiteral("editing"), QStringLiteral("Editor / Summarizer")},
        {QStringLiteral("documentation"), QStringLiteral("Technical Writer / Docs")},
        {QStringLiteral("marketing"), QStringLiteral("Marketing / Growth")},
        {QStringLiteral("support"), QStringLiteral("Sales / Customer Support")},
        {QStringLiteral("operations"), QStringLiteral("Finance / Operations")},
        {QStringLiteral("legal"), QStringLiteral("Legal / Policy")},
        {QStringLiteral("tutor"), QStringLiteral("Learning / Tutor")},
        {QStringLiteral("localization"), QStringLiteral("Localization")},
        {QStringLiteral("ideation"), QStringLiteral("Creative Director / Ideation")},
        {QStringLiteral("domain-specialist"), QStringLiteral("Domain Specialist")},
        {QStringLiteral("memory"), QStringLiteral("Memory Keeper / Librarian")},
        {QStringLiteral("synthesis"), QStringLiteral("Synthesizer")},
        {QStringLiteral("devils-advocate"), QStringLiteral("Devil's Advocate")},
        {QStringLiteral("planning"), QStringLiteral("Planning")},
    };
    return table;
}

QString capitalisedWords(const QString &text)
{
    QString shown;
    // Each character maps to exactly one character, so the result has the length of the input and
    // one allocation is enough.
    shown.reserve(text.size());
    bool wordStart = true;
    for (const QChar c : text) {
        shown.append(wordStart ? c.toUpper() : c.toLower());
        // Decided by the character just written, for the next one. In "ops-lead" the hyphen sets
        // the flag, so "l" becomes "L". Digits don't end a word, so "data2go" gives "Data2go", but
        // an apostrophe does: "devil's" gives "Devil'S".
        wordStart = !c.isLetterOrNumber();
    }
    return shown;
}

QString roleLabel(const QString &roleId)
{
    static const QHash<QString, QString> byId = [] {
        QHash<QString, QString> index;
        for (const auto &[id, label] : roleLabels())
            index.insert(id, label);
        return index;
    }();
    // The match is case-sensitive: "qa" finds "QA / Test Automation", whereas "QA" falls through
    // to the capitaliser. An empty id is not in the table and comes back empty.
    if (const auto it = byId.constFind(roleId); it != byId.cend())
        return *it;
    return capitalisedWords(roleId);
}

QString agentKindLabel(const QString &kind)
{
    // Tested first, so the server-hosted name wins even if the registry also has a row for that
    // kind.
    if (TallowinKit::CoordinationContract::isServerHostedKind(kind))
        return QStringLiteral("Tallowin");
    // The kind is looked up as given, whereas ManageAgentsViewModel::isListed() trims and
    // lower-cases it first. A registry row that is neither cloud nor embedded is ignored, and its
    // kind is capitalised like an unknown one.
    if (const std::optional<ProviderDescriptor> row = ProviderDescriptor::find(kind);
        row && (row->kind == ProviderKind::Cloud || row->kind == ProviderKind::Embedded))
        return row->displayName;
    return capitalisedWords(kind);
}

QStringList cloudProviderIDs()
{
    // Collected anew on each call, so callers own the list they get.
    QStringList ids;
    for (const ProviderDescriptor &row : ProviderDescriptor::registry()) {
        if (row.kind == ProviderKind::Cloud)
            ids << row.id;
    }
    return ids;
}
