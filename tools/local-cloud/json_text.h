#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <string>

namespace LocalCloud {

// Compact JSON text written straight onto the end of a buffer: byte for byte what
// QJsonDocument's compact form writes for the same value, without the document's copy of the
// value or a buffer of its own that grows as it writes. A reply writes its whole body into one
// buffer this way (see AnswerText in replies.cpp).
void appendJson(std::string &out, const QJsonValue &value);
void appendJson(std::string &out, const QJsonObject &object);
// A JSON string: the quotes and the text escaped as QJsonDocument escapes it.
void appendJsonString(std::string &out, const QString &text);
// The object `stored` with the members of `added` among its own in key order, those of `added`
// standing for any of the same key: what QJsonDocument writes for `stored` once `added`'s
// members are inserted, without copying `stored` to insert them.
void appendJsonMerged(std::string &out, const QJsonObject &stored, const QJsonObject &added);

} // namespace LocalCloud
