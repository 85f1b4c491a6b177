#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// A stored fact value as the text it crosses the subscription service with: a string reads as
// itself, an object or array as compact JSON with sorted keys, anything else as absent.
std::optional<QString> factText(const QJsonValue &value);
