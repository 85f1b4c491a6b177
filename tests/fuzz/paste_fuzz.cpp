// Text that reaches a pane's program as typed text, by both roads: a person's paste through the
// surface (bracketed when the program asked, in 7-bit or 8-bit controls) and a dispatch typed by
// the runtime (`typeableText`, inside the markers a CLI that folds pastes is sent). Whatever the
// text, the program reads no end of a paste but the one written after it, and no key: no
// control but tab and the line breaks the road keeps. Every character that can be typed arrives,
// in order.
#include "agents/terminal/terminal_surface.h"
#include "agents/terminal/terminal_text.h"

#include "fuzz_support.h"

#include <QStringDecoder>

namespace {

bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

// UTF-8 as a reader of the pane's input decodes it: a U+FEFF at the start is a character.
QString fromUtf8(const QByteArray &utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

// The characters of `text` that can be typed, in order: what each road must deliver. A line
// break (CR LF, LF, and for a paste a lone CR too) becomes `lineBreak`, or goes when that is 0.
enum class Road { Paste, Typed };
std::u32string typeable(const QString &text, Road road, char32_t lineBreak, bool keepTabs)
{
    std::u32string out;
    // A lone surrogate goes out as the replacement character, by either road.
    const QList<uint> codes = text.toUcs4();
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const char32_t c = codes[i];
        if (c == '\r' && i + 1 < codes.size() && codes[i + 1] == '\n')
            continue;
        if (c == '\n' || (c == '\r' && road == Road::Paste)) {
            if (lineBreak)
                out += lineBreak;
        } else if (c == '\t') {
            if (keepTabs)
                out += c;
        } else if (!isControl(c)) {
            out += c;
        }
    }
    return out;
}

std::u32string decoded(const QByteArray &utf8)
{
    std::u32string out;
    for (const uint c : fromUtf8(utf8).toUcs4())
        out += char32_t(c);
    return out;
}

// A person's paste, in the surface's modes the input picks.
void checkPaste(const QString &text, bool bracketed, bool eightBit)
{
    TerminalSurface surface(5, 20);
    QByteArray written;
    surface.setWriteCallback([&](const QByteArray &bytes) { written += bytes; });
    QByteArray modes;
    if (eightBit)
        modes += "\x1b G";
    if (bracketed)
        modes += "\x1b[?2004h";
    surface.feed(modes);
    written.clear();
    surface.paste(text);

    const QByteArray start = eightBit ? "\x9b"
                                        "200~"
                                      : "\x1b[200~";
    const QByteArray end = eightBit ? "\x9b"
                                      "201~"
                                    : "\x1b[201~";
    QByteArray body = written;
    if (bracketed) {
        Fuzz::ensure(body.startsWith(start) && body.endsWith(end),
                     "a bracketed paste is not inside its markers: " + Fuzz::printable(written));
        body = body.mid(start.size(), body.size() - start.size() - end.size());
    }
    for (const char c : body) {
        const auto byte = static_cast<unsigned char>(c);
        Fuzz::ensure(byte >= 0x20 || byte == '\t' || byte == '\r',
                     "a paste sends a control: " + Fuzz::printable(written));
        Fuzz::ensure(byte != 0x7f, "a paste sends DEL: " + Fuzz::printable(written));
    }
    Fuzz::ensure(!body.contains(end)
                     && !body.contains("\x9b"
                                       "201~"),
                 "a paste ends early: " + Fuzz::printable(written));
    for (const char32_t c : decoded(body))
        Fuzz::ensure(!isControl(c) || c == '\t' || c == '\r',
                     "a paste sends an 8-bit control: " + Fuzz::printable(written));
    Fuzz::ensure(decoded(body) == typeable(text, Road::Paste, '\r', true),
                 "a paste loses or changes what it was given: " + Fuzz::printable(text) + " -> "
                     + Fuzz::printable(written));
}

// A dispatch as the runtime types it into a CLI that folds pastes.
void checkTyped(const QString &text, bool oneLine)
{
    const QString typed = TerminalText::typeableText(text, oneLine);
    const QByteArray sent
        = (QStringLiteral("\x1b[200~") + typed + QStringLiteral("\x1b[201~")).toUtf8();
    const QByteArray body = sent.mid(6, sent.size() - 12);
    Fuzz::ensure(!body.contains('\x1b'),
                 "typed text holds an escape: " + Fuzz::printable(text) + " -> "
                     + Fuzz::printable(sent));
    for (const char32_t c : decoded(body)) {
        const bool kept = !oneLine && (c == '\t' || c == '\n');
        Fuzz::ensure(!isControl(c) || kept,
                     "typed text holds a control: " + Fuzz::printable(text) + " -> "
                         + Fuzz::printable(sent));
    }
    // Every character that can be typed is there, in order; controls became spaces.
    std::u32string shown;
    for (const char32_t c : decoded(body)) {
        if (c != ' ')
            shown += c;
    }
    std::u32string expected;
    for (const char32_t c : typeable(text, Road::Typed, oneLine ? 0 : '\n', !oneLine)) {
        if (c != ' ')
            expected += c;
    }
    // The markers' own printable bytes are dropped with their escape.
    if (!text.contains(u'\x1b') && !text.contains(QChar(0x9b)))
        Fuzz::ensure(shown == expected,
                     "typed text loses what it was given: " + Fuzz::printable(text) + " -> "
                         + Fuzz::printable(sent));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::startApplication(Fuzz::App::Gui);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool bracketed = input.ConsumeBool();
    const bool eightBit = input.ConsumeBool();
    const bool oneLine = input.ConsumeBool();
    const bool utf16 = input.ConsumeBool();
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray bytes(rest.data(), qsizetype(rest.size()));
    // UTF-16 units as they are, lone surrogates included, or UTF-8 as a reader decodes it.
    const QString text = utf16
        ? QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2)
        : fromUtf8(bytes);
    checkPaste(text, bracketed, eightBit);
    checkTyped(text, oneLine);
    return 0;
}
