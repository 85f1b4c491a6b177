#pragma once

#include <QString>

#include <optional>

// The dashboard's text with the write token (a JSON string, "" without one) in place of every
// placeholder. Built afresh for each request, so a new token shows at the next load.
QString dashboardPage(const std::optional<QString> &writeToken);
// The same over any page text (the dashboard's, or a test's).
QString dashboardPage(const QString &pageText, const std::optional<QString> &writeToken);
