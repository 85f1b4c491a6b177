#include "role_labels.h"

#include <QHash>

QString roleDisplayName(const QString &roleId)
{
    static const QHash<QString, QString> labels {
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
    if (const auto it = labels.constFind(roleId); it != labels.cend())
        return *it;
    // Each word's first letter upper case, the rest lower.
    QString shown;
    shown.reserve(roleId.size());
    bool wordStart = true;
    for (const QChar c : roleId) {
        shown.append(wordStart ? c.toUpper() : c.toLower());
        wordStart = !c.isLetterOrNumber();
    }
    return shown;
}
