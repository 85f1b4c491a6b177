#pragma once

#include "tallowin_kit/json_value.h"

#include <QString>

#include <optional>

// Names the page a message was sent from: its title, its file and who made it. Travels under
// the payload key "page_send".
struct PageSendStamp
{
    std::optional<QString> pageTitle;
    QString filename;
    std::optional<QString> madeBy;

    bool operator==(const PageSendStamp &) const = default;

    // {"filename", "page_title" and "made_by" only when not empty}, untrimmed.
    TallowinKit::JSONValue::Object payloadValue() const;
    // The payload's "page_send" object with a "filename" that is not blank; values trimmed.
    static std::optional<PageSendStamp>
    fromPayload(const std::optional<TallowinKit::JSONValue> &payload);
    // A requested title trimmed and cut to 120 characters; none when blank.
    static std::optional<QString> cleanTitle(const std::optional<QString> &title);
    // The value under `key` when it is text that is not blank, trimmed.
    static std::optional<QString> trimmedString(const TallowinKit::JSONValue::Object &object,
                                                const QString &key);
    // "Sent from <maker>’s page · <title or file>", or "Sent from <title or file>".
    QString sentFromLine() const;
};
