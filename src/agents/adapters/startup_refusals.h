/*
 * The Claude and Codex functions go from output to sentence in one call, while a Cursor rejection
 * is passed on to cursorStartupRefusal. None means that no known refusal was found.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Sentences for a CLI that stopped during start-up, read from what it printed.

struct CodexModelRefusal
{
    QString model;
    // False means Codex does not support the model, so updating is not advised.
    bool tooOld = false;
    bool operator==(const CodexModelRefusal &) const = default;
};

struct CursorModelRejection
{
    QString model;
    // Names in printed order; empty when the tool listed none.
    QStringList available;
    bool operator==(const CursorModelRejection &) const = default;
};

std::optional<QString> claudeStartupRefusal(const QString &output);
std::optional<QString> codexStartupRefusal(const QString &output);
std::optional<CodexModelRefusal> codexModelRefusal(const QString &output);
QString codexModelRefusalText(const QString &model, bool tooOld);
std::optional<QString> codexRejectedLaunchLine(const QString &output);

std::optional<CursorModelRejection> cursorModelRejection(const QString &output);
QString cursorStartupRefusal(const CursorModelRejection &rejection);
