#include "hand_made_figures.h"

#include "source_code.h"

#include <QRegularExpression>

QList<HandMadeFigure> handMadeFigures(const QString &source)
{
    // A definition: a return type, the figure's name, its parameters, then its body (or its
    // initialiser list's brace) rather than a call's semicolon or an operator.
    static const QRegularExpression definition(
        QStringLiteral(
            R"(^\s*(?:(?:static|inline|constexpr)\s+)*[\w:<>,\s]*[\w>]\s+[&*]?\s*)"
            R"((percentile|median|mean|average|slope)\s*\([^;]*\)\s*(?:const\s*)?(?:\{.*)?$)"),
        QRegularExpression::MultilineOption);
    // The least or the most of a range read through the iterator it returns: the end, unread,
    // of an empty range.
    static const QRegularExpression extreme(
        QStringLiteral(R"(\*\s*std::(?:ranges::)?(?:min|max)_element\s*\()"));
    // A middle picked by hand: the nth element, or the element at half the size.
    static const QRegularExpression middle(QStringLiteral(
        R"(std::(?:ranges::)?nth_element\s*\(|(?:\[|\.at\(|\.value\()\s*\w+(?:\.|->)size\(\)\s*/\s*2\b)"));
    const QString code = codeOnly(source);
    const QStringList lines = source.split(u'\n');
    QList<HandMadeFigure> found;
    const QStringList codeLines = code.split(u'\n');
    for (qsizetype i = 0; i < codeLines.size(); ++i) {
        if (definition.match(codeLines[i]).hasMatch() || extreme.match(codeLines[i]).hasMatch()
            || middle.match(codeLines[i]).hasMatch())
            found.append({int(i + 1), lines.value(i).trimmed()});
    }
    return found;
}
