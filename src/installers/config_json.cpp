/*
 * Reads and writes JSON without passing numbers through a binary type, so a document can be read
 * and written back with its numbers spelled as before. parse() runs a one-pass recursive Parser
 * over the bytes and gives a Value or the first SyntaxError; writePretty() and writeCompact()
 * share one recursive writer. Comparison goes by value, not by spelling: numbers whose texts
 * differ are reduced to a canonical form first. String escapes are not kept from the input, since
 * strings are stored decoded and escaped afresh on output.
 */
#include "config_json.h"

#include "tallowin_kit/text_rules.h"

#include <QStringDecoder>

#include <algorithm>

namespace ConfigJSON {

namespace {

// Deeper nesting than any configuration file has; it keeps hostile input off the stack.
constexpr int maximumDepth = 512;

// A number reduced to sign, significant digits and a power of ten, so that equal values written
// differently compare equal.
struct CanonicalNumber
{
    // The value is `digits` times ten to the `exponent`. Zero is the default object, so it has no
    // digits and no sign.
    bool negative = false;
    QByteArray digits;
    qint64 exponent = 0;
    friend bool operator==(const CanonicalNumber &, const CanonicalNumber &) = default;
};

// Collects the digits as if there were no point and corrects the exponent for it. "1.50" gives 150
// and -2, then 15 and -1 once the last zero is dropped; "15e-1" gives 15 and -1 directly, so the
// two are equal. Expects text in JSON number form, as parseNumber() delivers it.
CanonicalNumber canonicalNumber(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    CanonicalNumber number;
    qsizetype i = 0;
    if (i < bytes.size() && bytes[i] == '-') {
        number.negative = true;
        ++i;
    }
    QByteArray digits;
    qint64 exponent = 0;
    bool inFraction = false;
    for (; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '.') {
            inFraction = true;
        } else if (c >= '0' && c <= '9') {
            digits.append(c);
            if (inFraction)
                --exponent;
        } else {
            break;
        }
    }
    if (i < bytes.size() && (bytes[i] == 'e' || bytes[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-'))
            negativeExponent = bytes[i++] == '-';
        // Saturated: no configuration holds an exponent of this size.
        qint64 written = 0;
        // The cap of 2^50 is far enough below the qint64 limit that neither the next
        // multiplication by ten nor the sum with the digit count can overflow.
        for (; i < bytes.size(); ++i)
            written = std::min<qint64>(written * 10 + (bytes[i] - '0'), qint64(1) << 50);
        exponent += negativeExponent ? -written : written;
    }
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == '0')
        ++first;
    digits = digits.mid(first);
    // Without digits the value is zero, and the default object drops sign and exponent: "0",
    // "-0.0" and "0e5" compare equal.
    if (digits.isEmpty())
        return {};
    qsizetype end = digits.size();
    // "100" becomes 1 with exponent 2, the same as "1e2".
    while (end > 0 && digits[end - 1] == '0') {
        --end;
        ++exponent;
    }
    number.digits = digits.left(end);
    number.exponent = exponent;
    return number;
}

// Recursive descent over one cursor. A parse method starts with m_at on the first character of its
// item and, on success, leaves it just behind the last; an empty optional means that fail() has
// recorded why. The text is held by reference and must outlive the parser.
class Parser
{
public:
    explicit Parser(const QByteArray &text)
        : m_text(text)
    { }

    std::optional<Value> document(bool anyTopLevel)
    {
        // A leading byte order mark is skipped, but error offsets still count its three bytes.
        if (m_text.startsWith("\xEF\xBB\xBF"))
            m_at = 3;
        skipSpace();
        if (!anyTopLevel && !atEnd() && peek() != '{' && peek() != '[')
            return fail(QStringLiteral("the top level is not an object or an array"));
        auto value = parseValue(0);
        if (!value)
            return std::nullopt;
        skipSpace();
        if (!atEnd())
            return fail(QStringLiteral("garbage after the end"));
        return value;
    }

    SyntaxError error() const { return m_error; }

private:
    bool atEnd() const { return m_at >= m_text.size(); }
    char peek() const { return m_text[m_at]; }

    // The nullopt_t result fits each of the optional return types. The first reason stays, so an
    // outer method cannot replace the exact place of an inner failure.
    std::nullopt_t fail(const QString &reason)
    {
        if (m_error.reason.isEmpty())
            m_error = {reason, m_at};
        return std::nullopt;
    }

    void skipSpace()
    {
        while (!atEnd()) {
            const char c = peek();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            ++m_at;
        }
    }

    // Moves the cursor on a full match alone, so a failure still points at the word's first
    // character. It does not look past the word: "truex" gives true, and the x is refused by
    // whoever reads on.
    bool literal(const char *word)
    {
        const QByteArray expected(word);
        if (m_text.mid(m_at, expected.size()) != expected)
            return false;
        m_at += expected.size();
        return true;
    }

    std::optional<Value> parseValue(int depth)
    {
        // The top value has depth 0 and each container adds one, so a value inside 512 containers
        // is read and one inside 513 is refused.
        if (depth > maximumDepth)
            return fail(QStringLiteral("nesting too deep"));
        skipSpace();
        if (atEnd())
            return fail(QStringLiteral("unexpected end"));
        switch (peek()) {
        case '{':
            return parseObject(depth);
        case '[':
            return parseArray(depth);
        case '"': {
            auto text = parseString();
            if (!text)
                return std::nullopt;
            return Value(*text);
        }
        case 't':
            if (literal("true"))
                return Value(true);
            break;
        case 'f':
            if (literal("false"))
                return Value(false);
            break;
        case 'n':
            if (literal("null"))
                return Value();
            break;
        default:
            if (peek() == '-' || (peek() >= '0' && peek() <= '9'))
                return parseNumber();
        }
        return fail(QStringLiteral("unexpected character"));
    }

    std::optional<Value> parseObject(int depth)
    {
        ++m_at;
        Object object;
        skipSpace();
        // The empty object needs its own test, since the loop asks for a key each time round; that
        // is also why {"a":1,} is refused.
        if (!atEnd() && peek() == '}') {
            ++m_at;
            return Value(std::move(object));
        }
        while (true) {
            skipSpace();
            if (atEnd() || peek() != '"')
                return fail(QStringLiteral("expected a key"));
            auto key = parseString();
            if (!key)
                return std::nullopt;
            skipSpace();
            if (atEnd() || peek() != ':')
                return fail(QStringLiteral("expected ':'"));
            ++m_at;
            auto value = parseValue(depth + 1);
            if (!value)
                return std::nullopt;
            // A repeated key keeps its last value.
            object.insert_or_assign(*key, std::move(*value));
            skipSpace();
            if (atEnd())
                return fail(QStringLiteral("unterminated object"));
            if (peek() == ',') {
                ++m_at;
                continue;
            }
            if (peek() == '}') {
                ++m_at;
                return Value(std::move(object));
            }
            return fail(QStringLiteral("expected ',' or '}'"));
        }
    }

    std::optional<Value> parseArray(int depth)
    {
        ++m_at;
        Array array;
        skipSpace();
        if (!atEnd() && peek() == ']') {
            ++m_at;
            return Value(std::move(array));
        }
        while (true) {
            auto value = parseValue(depth + 1);
            if (!value)
                return std::nullopt;
            array.push_back(std::move(*value));
            skipSpace();
            if (atEnd())
                return fail(QStringLiteral("unterminated array"));
            if (peek() == ',') {
                ++m_at;
                continue;
            }
            if (peek() == ']') {
                ++m_at;
                return Value(std::move(array));
            }
            return fail(QStringLiteral("expected ',' or ']'"));
        }
    }

    bool digitsFollow()
    {
        const qsizetype start = m_at;
        while (!atEnd() && peek() >= '0' && peek() <= '9')
            ++m_at;
        return m_at > start;
    }

    // Checks the JSON form without working out a value: the Number takes the characters as
    // written, so long values lose no digits.
    std::optional<Value> parseNumber()
    {
        const qsizetype start = m_at;
        if (peek() == '-')
            ++m_at;
        if (atEnd())
            return fail(QStringLiteral("bad number"));
        // A leading zero stands alone. For "012" the number ends after the 0, and the 1 is then
        // refused by the caller.
        if (peek() == '0') {
            ++m_at;
        } else if (!digitsFollow()) {
            return fail(QStringLiteral("bad number"));
        }
        if (!atEnd() && peek() == '.') {
            ++m_at;
            if (!digitsFollow())
                return fail(QStringLiteral("bad fraction"));
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            ++m_at;
            if (!atEnd() && (peek() == '+' || peek() == '-'))
                ++m_at;
            if (!digitsFollow())
                return fail(QStringLiteral("bad exponent"));
        }
        return Value(Number {QString::fromLatin1(m_text.mid(start, m_at - start))});
    }

    std::optional<uint> hexQuad()
    {
        if (m_at + 4 > m_text.size())
            return std::nullopt;
        bool ok = false;
        const uint value = m_text.mid(m_at, 4).toUInt(&ok, 16);
        // toUInt() alone would let through forms such as 0x1F, whose prefix it accepts in base 16,
        // so each character is checked. The cursor moves once all four have passed.
        for (qsizetype i = m_at; i < m_at + 4; ++i) {
            const char c = m_text[i];
            const bool hex
                = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (!hex)
                return std::nullopt;
        }
        if (!ok)
            return std::nullopt;
        m_at += 4;
        return value;
    }

    static void appendCodePoint(QByteArray &out, char32_t code)
    {
        out.append(TallowinKit::TextRules::textOfCodePoint(code).toUtf8());
    }

    // Raw bytes and decoded escapes go into one UTF-8 buffer, which is decoded as a whole at the
    // end, so multi-byte characters need no care in the loop.
    std::optional<QString> parseString()
    {
        ++m_at;
        QByteArray bytes;
        while (true) {
            if (atEnd())
                return fail(QStringLiteral("unterminated string"));
            const char c = peek();
            if (c == '"') {
                ++m_at;
                break;
            }
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative
            // there and count as control characters.
            if (uchar(c) < 0x20)
                return fail(QStringLiteral("control character in a string"));
            if (c != '\\') {
                bytes.append(c);
                ++m_at;
                continue;
            }
            ++m_at;
            if (atEnd())
                return fail(QStringLiteral("unterminated escape"));
            const char escaped = peek();
            ++m_at;
            switch (escaped) {
            case '"':
            case '\\':
            case '/':
                bytes.append(escaped);
                break;
            case 'b':
                bytes.append('\b');
                break;
            case 'f':
                bytes.append('\f');
                break;
            case 'n':
                bytes.append('\n');
                break;
            case 'r':
                bytes.append('\r');
                break;
            case 't':
                bytes.append('\t');
                break;
            case 'u': {
                const auto unit = hexQuad();
                if (!unit)
                    return fail(QStringLiteral("bad \\u escape"));
                char32_t code = *unit;
                // A low half is valid only straight after a high half, where the next block
                // consumes it; on its own it is no character.
                if (code >= 0xDC00 && code <= 0xDFFF)
                    return fail(QStringLiteral("lone low surrogate"));
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (!literal("\\u"))
                        return fail(QStringLiteral("lone high surrogate"));
                    const auto low = hexQuad();
                    if (!low || *low < 0xDC00 || *low > 0xDFFF)
                        return fail(QStringLiteral("lone high surrogate"));
                    // Each half carries ten bits. For D83D and DE00: 0x3D shifted by ten is
                    // 0xF400, plus 0x200 and 0x10000 gives 0x1F600.
                    code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
                }
                appendCodePoint(bytes, code);
                break;
            }
            default:
                return fail(QStringLiteral("bad escape"));
            }
        }
        // A U+FEFF that begins the string is a character of it, not a byte order mark.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless
                                   | QStringDecoder::Flag::ConvertInitialBom);
        QString text = decoder.decode(bytes);
        if (decoder.hasError())
            return fail(QStringLiteral("invalid UTF-8"));
        return text;
    }

    const QByteArray &m_text;
    qsizetype m_at = 0;
    SyntaxError m_error;
};

// Works on UTF-8 bytes. The characters that need an escape are all below 0x80, and the bytes of
// multi-byte characters are not, so the two cannot be confused.
void writeString(QByteArray &out, const QString &text)
{
    out.append('"');
    const QByteArray bytes = text.toUtf8();
    for (const char c : bytes) {
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        // JSON allows the slash to be escaped or plain; parseString() turns both into the same
        // character.
        case '/':
            out.append("\\/");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (uchar(c) < 0x20) {
                out.append("\\u00");
                out.append(QByteArray::number(uchar(c), 16).rightJustified(2, '0'));
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

// `level` is the depth of the line that holds the value's opening bracket; items sit one deeper
// and the closing bracket returns to it. Pretty output of {"a":[1]} has five lines, indented by 0,
// 2, 4, 2 and 0 spaces.
void write(QByteArray &out, const Value &value, int level, bool pretty)
{
    const auto indent = [&](int depth) {
        if (pretty)
            out.append(QByteArray(depth * 2, ' '));
    };
    const char *separator = pretty ? ",\n" : ",";
    switch (value.type()) {
    case Value::Type::Null:
        out.append("null");
        return;
    case Value::Type::Bool:
        out.append(value.toBool() ? "true" : "false");
        return;
    case Value::Type::Number:
        // The text goes out as stored, so a number read by parse() keeps its spelling, such as
        // 1.10.
        out.append(value.numberText().toLatin1());
        return;
    case Value::Type::String:
        writeString(out, value.text());
        return;
    case Value::Type::Array: {
        if (value.array().empty()) {
            out.append("[]");
            return;
        }
        out.append(pretty ? "[\n" : "[");
        bool first = true;
        for (const Value &item : value.array()) {
            if (!first)
                out.append(separator);
            first = false;
            indent(level + 1);
            write(out, item, level + 1, pretty);
        }
        if (pretty)
            out.append('\n');
        indent(level);
        out.append(']');
        return;
    }
    case Value::Type::Object: {
        if (value.object().empty()) {
            out.append("{}");
            return;
        }
        out.append(pretty ? "{\n" : "{");
        bool first = true;
        for (const auto &[key, item] : value.object()) {
            if (!first)
                out.append(separator);
            first = false;
            indent(level + 1);
            writeString(out, key);
            out.append(pretty ? " : " : ":");
            write(out, item, level + 1, pretty);
        }
        if (pretty)
            out.append('\n');
        indent(level);
        out.append('}');
        return;
    }
    }
}

} // namespace

// Goes by the spelling: "1000" gives a value, while "1.0" and "1e3" give none, as does a number
// outside the 64-bit range.
std::optional<qint64> Value::integer() const
{
    if (!isNumber())
        return std::nullopt;
    bool ok = false;
    const qint64 value = numberText().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

bool operator==(const Value &a, const Value &b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Value::Type::Null:
        return true;
    case Value::Type::Bool:
        return a.toBool() == b.toBool();
    case Value::Type::Number:
        // Equal texts need no reduction. Otherwise 1 and 1.0 still match, both being digit 1 with
        // exponent 0.
        return a.numberText() == b.numberText()
            || canonicalNumber(a.numberText()) == canonicalNumber(b.numberText());
    case Value::Type::String:
        return a.text() == b.text();
    case Value::Type::Array:
        return a.array() == b.array();
    case Value::Type::Object:
        return a.object() == b.object();
    }
    return false;
}

// Gives a pointer into the object itself, good while that entry exists. A null pointer means there
// is no such key, which differs from a member whose value is JSON null.
const Value *member(const Object &object, const QString &key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &it->second;
}

QString SyntaxError::description() const
{
    return QStringLiteral("The data couldn't be read because it isn't valid JSON (%1 at byte %2).")
        .arg(reason)
        .arg(offset);
}

std::variant<Value, SyntaxError> parse(const QByteArray &utf8, bool anyTopLevel)
{
    Parser parser(utf8);
    auto value = parser.document(anyTopLevel);
    // Each path on which document() gives nothing has gone through fail(), so the error is filled
    // in.
    if (!value)
        return parser.error();
    return std::move(*value);
}

bool isValidDocument(const QByteArray &utf8)
{
    return std::holds_alternative<Value>(parse(utf8));
}

// The output ends without a line break.
QByteArray writePretty(const Value &value)
{
    QByteArray out;
    write(out, value, 0, true);
    return out;
}

QByteArray writeCompact(const Value &value)
{
    QByteArray out;
    write(out, value, 0, false);
    return out;
}

} // namespace ConfigJSON
