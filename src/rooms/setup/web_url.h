#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The text as a web address: only when it parses as a URL whose scheme is "http" or "https" in
// any letter case and which has a host; none otherwise (mail, file-transfer and file links
// included).
std::optional<QUrl> webURL(const std::optional<QString> &text);
