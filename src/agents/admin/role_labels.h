#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Labels of agent kinds and workspace roles, and the kinds that are cloud providers. Pure.

// The 31 rows of the role table (role id, label), in table order.
const QList<QPair<QString, QString>> &roleLabels();
// The table's label for a role id (exact match), else the id capitalised word by word
// ("ops-lead" shows as "Ops-Lead", "QA" as "Qa").
QString roleLabel(const QString &roleId);
// "Tallowin" for the server-hosted kind, a cloud or in-app provider's display name (exact id),
// else the kind capitalised.
QString agentKindLabel(const QString &kind);
// The ids of the provider registry's cloud rows, in registry order.
QStringList cloudProviderIDs();
// Each word's first letter upper case and the rest lower; a word ends at any character that is
// no letter or number.
QString capitalisedWords(const QString &text);
