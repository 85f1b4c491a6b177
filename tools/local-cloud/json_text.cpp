/*
 * Writes JSON values as compact UTF-8 text onto the end of a caller's string, which is never
 * cleared here. appendJson picks a writer by the value's type and calls itself for nested arrays
 * and objects, while object members go through appendJsonMember, which sets the commas.
 * appendJsonMerged writes two objects as one by walking both in key order.
 */
#include "json_text.h"

#include <QByteArray>
#include <QCborValue>
#include <QJsonArray>
#include <QLocale>

#include <charconv>
#include <cmath>

namespace LocalCloud {

namespace {

// Takes 0 to 15 and gives lower case: 11 becomes 'b'.
char jsonHexDigit(unsigned value)
{
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

void appendUnitEscape(std::string &out, char16_t unit)
{
    out += "\\u";
    out += jsonHexDigit((unit >> 12) & 0xf);
    out += jsonHexDigit((unit >> 8) & 0xf);
    out += jsonHexDigit((unit >> 4) & 0xf);
    out += jsonHexDigit(unit & 0xf);
}

void appendJsonNumber(std::string &out, const QJsonValue &value)
{
    // A whole number is kept as one and written whole; a double is written in its shortest
    // form (and "null" when it is not finite), as the document writes them.
    const QCborValue held = QCborValue::fromJsonValue(value);
    // Through a double, whole numbers beyond 2^53 would be rounded: 9007199254740993 would come
    // out as 9007199254740992.
    if (held.isInteger()) {
        // The longest 64-bit integer takes 20 characters with its sign, so to_chars cannot run out
        // of room. It writes no closing zero, hence the length taken from written.ptr.
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, held.toInteger());
        out.append(digits, written.ptr);
        return;
    }
    const double number = held.toDouble();
    // JSON has no form for infinity or NaN.
    if (!std::isfinite(number)) {
        out += "null";
        return;
    }
    // The shortest text that reads back as the same double, so 0.1 stays 0.1; the number's form
    // does not depend on the system's locale.
    const QByteArray text = QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
    out.append(text.constData(), std::size_t(text.size()));
}

// The caller's loop shares `first` between calls: it starts true for each object, and an object
// without members gets no comma.
void appendJsonMember(std::string &out, bool &first, const QString &key, const QJsonValue &value)
{
    if (!first)
        out += ',';
    first = false;
    appendJsonString(out, key);
    out += ':';
    appendJson(out, value);
}

} // namespace

void appendJsonString(std::string &out, const QString &text)
{
    out += '"';
    const auto *at = reinterpret_cast<const char16_t *>(text.utf16());
    const char16_t *const end = at + text.size();
    while (at != end) {
        const char16_t unit = *at++;
        if (unit < 0x80) {
            switch (unit) {
            case u'"':
                out += "\\\"";
                break;
            case u'\\':
                out += "\\\\";
                break;
            case u'\b':
                out += "\\b";
                break;
            case u'\f':
                out += "\\f";
                break;
            case u'\n':
                out += "\\n";
                break;
            case u'\r':
                out += "\\r";
                break;
            case u'\t':
                out += "\\t";
                break;
            default:
                // The remaining control characters must be escaped in JSON; other ASCII, the slash
                // included, goes out as it is.
                if (unit < 0x20)
                    appendUnitEscape(out, unit);
                else
                    out += char(unit);
            }
        } else if (unit < 0x800) {
            // Two bytes, with the upper 5 bits in the first and the lower 6 in the second: U+00E9
            // gives c3 a9.
            out += char(0xc0 | (unit >> 6));
            out += char(0x80 | (unit & 0x3f));
        } else if (!QChar::isSurrogate(unit)) {
            // Three bytes, of 4, 6 and 6 bits: U+20AC gives e2 82 ac. Surrogates are kept out, as
            // UTF-8 does not allow them alone.
            out += char(0xe0 | (unit >> 12));
            out += char(0x80 | ((unit >> 6) & 0x3f));
            out += char(0x80 | (unit & 0x3f));
        } else if (QChar::isHighSurrogate(unit) && at != end && QChar::isLowSurrogate(*at)) {
            // The check for the end comes before the look at the next unit, so a high surrogate in
            // last place reads nothing beyond the text. The low half is consumed here: d83d de00
            // is U+1F600 and gives f0 9f 98 80.
            const char32_t point = QChar::surrogateToUcs4(unit, *at++);
            out += char(0xf0 | (point >> 18));
            out += char(0x80 | ((point >> 12) & 0x3f));
            out += char(0x80 | ((point >> 6) & 0x3f));
            out += char(0x80 | (point & 0x3f));
        } else {
            // A surrogate without its pair has no UTF-8 form: it is written escaped.
            appendUnitEscape(out, unit);
        }
    }
    out += '"';
}

void appendJson(std::string &out, const QJsonObject &object)
{
    out += '{';
    bool first = true;
    for (auto member = object.constBegin(); member != object.constEnd(); ++member)
        appendJsonMember(out, first, member.key(), member.value());
    out += '}';
}

void appendJson(std::string &out, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        break;
    case QJsonValue::Double:
        appendJsonNumber(out, value);
        break;
    case QJsonValue::String:
        appendJsonString(out, value.toString());
        break;
    case QJsonValue::Array: {
        out += '[';
        bool first = true;
        for (const QJsonValue &item : value.toArray()) {
            if (!first)
                out += ',';
            first = false;
            appendJson(out, item);
        }
        out += ']';
        break;
    }
    case QJsonValue::Object:
        appendJson(out, value.toObject());
        break;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        // An undefined value still needs some text, or its key or place in an array would be left
        // without a value.
        out += "null";
        break;
    }
}

// With {a:1, c:3} stored and {b:2, c:4} added, a comes first as the smaller key, then b, then c
// with 4, while the stored c is stepped over. Members are replaced whole: an object under a shared
// key is not merged with the stored one.
void appendJsonMerged(std::string &out, const QJsonObject &stored, const QJsonObject &added)
{
    out += '{';
    bool first = true;
    auto own = stored.constBegin();
    auto extra = added.constBegin();
    // Both walk their keys in order; the document orders keys the same way.
    while (own != stored.constEnd() || extra != added.constEnd()) {
        // Once one side has run out, the rest of the other is written as it comes; the keys below
        // may be read only while both have a member left.
        if (extra == added.constEnd()) {
            appendJsonMember(out, first, own.key(), own.value());
            ++own;
            continue;
        }
        if (own == stored.constEnd()) {
            appendJsonMember(out, first, extra.key(), extra.value());
            ++extra;
            continue;
        }
        const QString ownKey = own.key();
        const QString extraKey = extra.key();
        if (ownKey < extraKey) {
            appendJsonMember(out, first, ownKey, own.value());
            ++own;
            continue;
        }
        if (ownKey == extraKey)
            ++own;
        // Reached when the added key is smaller or equal. For an equal key the stored member was
        // passed just above, so the key is written once.
        appendJsonMember(out, first, extraKey, extra.value());
        ++extra;
    }
    out += '}';
}

} // namespace LocalCloud
