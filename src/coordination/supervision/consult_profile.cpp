/*
 * Chooses which agent recipes can be asked as outside experts, writes the texts around such a
 * consult, and carries its details through a flat map of strings. briefing and find both work from
 * the list consultable returns, so members are neither offered nor found. payload and fromPayload
 * are two ends of one format: a key or value form changed in one has to change in the other.
 * attribution then words the credit line from a profile.
 */
#include "consult_profile.h"

QList<AgentRecipe> ConsultProfile::consultable(const QList<AgentRecipe> &recipes,
                                               const QSet<QString> &memberIds)
{
    // Member names are gathered in a pass of their own, because a recipe sharing a member's name
    // may stand earlier in the list. With "Scout" as id 1, "scout" as id 2 and only id 2 a member,
    // both are left out.
    QSet<QString> memberNames;
    for (const AgentRecipe &recipe : recipes) {
        if (memberIds.contains(recipe.id))
            memberNames.insert(recipe.name.toLower());
    }
    QList<AgentRecipe> experts;
    QSet<QPair<QString, QString>> seen;
    for (const AgentRecipe &recipe : recipes) {
        if (memberIds.contains(recipe.id) || memberNames.contains(recipe.name.toLower()))
            continue;
        // Duplicates are judged by name and role together, ignoring case, and the first in the
        // list stays. "Scout" as tester and "Scout" as writer are both kept; a second "scout" as
        // Tester is dropped.
        const QPair<QString, QString> key {recipe.name.toLower(), recipe.role.toLower()};
        if (seen.contains(key))
            continue;
        seen.insert(key);
        experts.append(recipe);
    }
    return experts;
}

std::optional<QString> ConsultProfile::briefing(const QList<AgentRecipe> &recipes,
                                                const QSet<QString> &memberIds)
{
    QStringList entries;
    for (const AgentRecipe &recipe : consultable(recipes, memberIds)) {
        const QString name = recipe.name.trimmed();
        if (name.isEmpty())
            continue;
        const QString role = recipe.role.trimmed();
        entries.append(role.isEmpty() ? name : name + QStringLiteral(" (") + role + u')');
    }
    if (entries.isEmpty())
        return std::nullopt;
    return QStringLiteral(" Consultable experts — one-shot specialists, NOT team members and not "
                          "present in the room: ")
        + entries.join(QStringLiteral("; ")) + u'.';
}

std::optional<AgentRecipe> ConsultProfile::find(const QString &name,
                                                const QList<AgentRecipe> &recipes,
                                                const QSet<QString> &memberIds)
{
    const QString wanted = name.trimmed().toLower();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const AgentRecipe &recipe : consultable(recipes, memberIds)) {
        // The first match in list order wins. When two experts share a name but not a role, the
        // name reaches only the earlier one, and the later one has to be asked for by id.
        if (recipe.name.toLower() == wanted || recipe.id.toLower() == wanted)
            return recipe;
    }
    return std::nullopt;
}

QString ConsultProfile::expertPrompt(const AgentRecipe &recipe)
{
    const QString role = recipe.role.trimmed();
    QString text = QStringLiteral("You are ") + recipe.name.trimmed();
    if (!role.isEmpty())
        text += QStringLiteral(", a ") + role;
    // Begins with a comma because it continues the sentence opened above, with or without the
    // role: "You are Scout, a tester, brought into..." or "You are Scout, brought into...".
    text += QStringLiteral(
        ", brought into another team's discussion as an outside expert to answer ONE question. "
        "You are not a member of this team and will not be in the room afterward, so answer the "
        "question fully in a single reply — no clarifying questions, no offers to follow up, no "
        "promises to look into it. Be concrete and specific; name the tradeoff you'd take and "
        "why. Keep it to a few short paragraphs. If the question is outside your expertise, say "
        "so plainly in one line rather than guessing.");
    // The recipe's own persona comes after the fixed rules, set apart by an empty line, and adds
    // nothing when blank.
    const QString persona = recipe.persona.trimmed();
    if (!persona.isEmpty())
        text += QStringLiteral("\n\n") + persona;
    return text;
}

QString ConsultProfile::consultingNotice(const QString &name, const QString &role)
{
    if (role.isEmpty())
        return QStringLiteral("Consulting ") + name
            + QStringLiteral(" — their answer will post here shortly.");
    return QStringLiteral("Consulting ") + name + QStringLiteral(" (") + role
        + QStringLiteral(") — their answer will post here shortly.");
}

QHash<QString, QString> ConsultProfile::payload(const ConsultProfile &profile,
                                                const QString &question)
{
    // Numbers and flags travel as text: the avatar in decimal, degraded as "1" or "0". The
    // question goes along in the map, but fromPayload does not read it back into the profile.
    return {{QStringLiteral("consult_expert_id"), profile.recipeId},
            {QStringLiteral("consult_expert_name"), profile.name},
            {QStringLiteral("consult_expert_role"), profile.role},
            {QStringLiteral("consult_expert_color"), profile.colorHex},
            {QStringLiteral("consult_expert_avatar"), QString::number(profile.avatar)},
            {QStringLiteral("consult_by"), profile.by},
            {QStringLiteral("consult_model"), profile.model},
            {QStringLiteral("consult_degraded"),
             profile.degraded ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("consult_question"), question}};
}

std::optional<ConsultProfile> ConsultProfile::fromPayload(const QHash<QString, QString> &payload)
{
    ConsultProfile profile;
    profile.name = payload.value(QStringLiteral("consult_expert_name")).trimmed();
    // The name is the one value a profile can't do without; other missing keys leave their fields
    // empty, 0 or false.
    if (profile.name.isEmpty())
        return std::nullopt;
    bool isNumber = false;
    const int avatar = payload.value(QStringLiteral("consult_expert_avatar")).toInt(&isNumber);
    // Keeps 1 to 8 and turns the rest into 0: "8" stays 8, while "9", "-1", "abc" and a missing
    // value all become 0.
    profile.avatar = isNumber && avatar >= 1 && avatar <= 8 ? avatar : 0;
    profile.recipeId = payload.value(QStringLiteral("consult_expert_id"));
    profile.colorHex = payload.value(QStringLiteral("consult_expert_color"));
    profile.role = payload.value(QStringLiteral("consult_expert_role")).trimmed();
    profile.by = payload.value(QStringLiteral("consult_by")).trimmed();
    profile.model = payload.value(QStringLiteral("consult_model")).trimmed();
    // Only the exact text "1" sets the flag, so "true" or a missing key reads as false.
    profile.degraded = payload.value(QStringLiteral("consult_degraded")) == u"1";
    return profile;
}

QString ConsultProfile::attribution(const ConsultProfile &profile)
{
    QString line = profile.by.isEmpty()
        ? QStringLiteral("One-off consult · not a member of this room")
        : QStringLiteral("Brought in by ") + profile.by
            + QStringLiteral(" · not a member of this room");
    // The local model's note takes the place of the model name, so a degraded answer is not
    // credited to the model held in the profile.
    if (profile.degraded)
        line += QStringLiteral(" · answered by the local model");
    else if (!profile.model.isEmpty())
        line += QStringLiteral(" · ") + profile.model;
    return line;
}
