#pragma once

#include "diagnostics/help/help_surface.h"
#include "foundation/hook.h"
#include "ui/kit/tokens.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One in-window dialog as a screen describes it. The answer comes back through the actions;
// the end of the dialog shows to the screen as its requester's spec returning to empty.
struct TWDialogSpec
{
    enum class Kind { Confirm, Destructive, Notice, Entry };

    struct Entry
    {
        QString initial;
        QString placeholder;
        // Whether the action gets the text trimmed at both ends (else as typed); a blank text
        // is submitted only where the field may be emptied on purpose.
        bool trimmed = true;
        bool acceptsBlank = false;
    };

    struct Action
    {
        QString title;
        // Receives the field's text (see Entry::trimmed), or "" when there is no field.
        // Optional: a button that only closes the dialog (a Cancel) gives none; the dialog
        // closes on every button either way.
        Hook<void(const QString &)> perform;
    };

    struct Person
    {
        QString name;
        bool online = false;
        std::optional<QString> agentId;
        QString id() const { return agentId.value_or(name); }
    };

    Kind kind = Kind::Confirm;
    QString key;
    QString symbol;
    std::optional<QString> scope;
    QString title;
    QString body;
    QList<Person> who;
    std::optional<HelpSurface> help;
    Action primary;
    std::optional<Action> secondary;
    std::optional<QString> cancelTitle;
    std::optional<Entry> entry;

    // A notice with its text and one "Done" that does nothing more.
    static TWDialogSpec doneNotice(const QString &key, const QString &symbol, const QString &scope,
                                   const QString &title, const QString &body);
};

// Symbol colour of a kind (warning for notice, danger for destructive, else accent).
const DynamicColor &dialogKindColor(TWDialogSpec::Kind kind);
// Tint of the primary button: danger for destructive, else accent.
const DynamicColor &dialogPrimaryTint(TWDialogSpec::Kind kind);
bool dialogPrimaryTakesReturn(TWDialogSpec::Kind kind);
bool dialogBackdropDismisses(TWDialogSpec::Kind kind);
// Text trimmed of white space and line breaks at both ends.
QString dialogTrimmed(const QString &text);
