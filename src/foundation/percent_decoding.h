#pragma once

#include <QString>

#include <optional>

// Percent escapes decoded strictly: none when an escape is cut short or not two hex digits, or
// when the decoded bytes are not UTF-8. Everything else passes as it is ("+" stays "+").
std::optional<QString> strictPercentDecoded(const QString &text);
