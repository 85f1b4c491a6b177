#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <variant>

// One tool of an in-app coordinator: its name, the description the model reads and its
// parameters as a JSON-schema object. The texts are part of the prompt and kept exactly.
struct CoordinatorTool
{
    QString name;
    QString description;
    QJsonObject parameters;

    // The fifteen tools, in catalogue order.
    static const QList<CoordinatorTool> &all();
    static const QSet<QString> &names();
    // {"type": "function", "function": {name, description, parameters}} per tool, in order.
    static QJsonArray functionSchemas();

    static QJsonObject objectSchema(const QJsonObject &properties, const QStringList &required);
    static QJsonObject stringArrayParameter(const QString &description);

    // The word that reports a successful card move: "completed", "released", "unblocked", else
    // "blocked".
    static QString movePastTense(const QString &action);

    // The board-verb ladder that completes a card from any open state.
    struct Attempt
    {
        QString verb;
        bool succeeded = false;
    };
    struct Done
    {
        bool operator==(const Done &) const = default;
    };
    struct GiveUp
    {
        bool operator==(const GiveUp &) const = default;
    };
    using NextStep = std::variant<QString, Done, GiveUp>;
    static NextStep nextCompleteVerb(const QList<Attempt> &attempts);
};
