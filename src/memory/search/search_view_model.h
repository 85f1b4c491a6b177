#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>

// The workspace search's model. So far only its query builder, which the in-app coordinator's
// memory search shares so both ask the server the same way.
class SearchViewModel
{
public:
    // The read-only query of a title text, an object type and a source (each left out when
    // blank after trimming), returning at most `limit` objects (1 to 100).
    static QString buildQuery(const std::optional<QString> &text,
                              const std::optional<QString> &type,
                              const std::optional<QString> &source, int limit)
    {
        const auto escaped = [](QString value) {
            return value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                .replace(QLatin1Char('"'), QStringLiteral("\\\""));
        };
        QStringList clauses;
        const auto add = [&](const std::optional<QString> &value, const QString &clause) {
            const QString trimmed = value.value_or(QString()).trimmed();
            if (!trimmed.isEmpty())
                clauses << clause + QLatin1Char('"') + escaped(trimmed) + QLatin1Char('"');
        };
        add(type, QStringLiteral("x.type = "));
        add(text, QStringLiteral("x.title CONTAINS "));
        add(source, QStringLiteral("x.source = "));
        QString query = QStringLiteral("MATCH entity(x)");
        if (!clauses.isEmpty())
            query += QStringLiteral(" WHERE ") + clauses.join(QStringLiteral(" AND "));
        return query + QStringLiteral(" RETURN x LIMIT ")
            + QString::number(std::clamp(limit, 1, 100));
    }
};
