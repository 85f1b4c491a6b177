#pragma once

#include <QDebug>
#include <QImage>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>

#include <algorithm>
#include <string>

namespace TestSupport {

// Every property of a format, by number, as Qt prints its value.
inline QString formatProperties(const QTextFormat &format)
{
    QString text;
    QDebug out(&text);
    out.nospace();
    const QMap<int, QVariant> properties = format.properties();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        out << it.key() << '=' << it.value() << ' ';
    return text;
}

// A document line by line: its root frame's format; each block with the frame or table cell it
// stands in, its block and character formats; each fragment's text and format, and the size of
// the picture an image names. Two documents that read the same here draw the same.
inline QStringList textDocumentStructure(const QTextDocument &document)
{
    QStringList lines {QStringLiteral("root ") + formatProperties(document.rootFrame()->format())};
    // A cursor only reads; it needs the document without const.
    auto &readable = const_cast<QTextDocument &>(document);
    QList<QTextFrame *> frames;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextCursor at(block);
        QString where = QStringLiteral("root");
        if (QTextFrame *frame = at.currentFrame(); frame && frame != document.rootFrame()) {
            if (!frames.contains(frame)) {
                frames.append(frame);
                lines << QStringLiteral("frame %1 ").arg(frames.size() - 1)
                        + formatProperties(frame->format());
            }
            where = QStringLiteral("frame %1").arg(frames.indexOf(frame));
            if (QTextTable *table = at.currentTable()) {
                const QTextTableCell cell = table->cellAt(block.position());
                where += QStringLiteral(" cell %1,%2 ").arg(cell.row()).arg(cell.column())
                    + formatProperties(cell.format());
            }
        }
        lines << where + QStringLiteral(" block ") + formatProperties(block.blockFormat())
                + QStringLiteral("| ") + formatProperties(block.charFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QString line = QStringLiteral("  '") + fragment.text() + QStringLiteral("' ")
                + formatProperties(fragment.charFormat());
            if (fragment.charFormat().isImageFormat()) {
                const QVariant picture
                    = readable.resource(QTextDocument::ImageResource,
                                        QUrl(fragment.charFormat().toImageFormat().name()));
                QDebug(&line) << picture.value<QImage>().size();
            }
            lines << line;
        }
    }
    return lines;
}

// `document` put into `into` at its start in one fragment, its pictures with it: how a view took a
// rich document whole.
inline void insertWhole(QTextDocument &into, const QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QUrl name(it.fragment().charFormat().toImageFormat().name());
                into.addResource(QTextDocument::ImageResource, name,
                                 document.resource(QTextDocument::ImageResource, name));
            }
    QTextCursor(&into).insertFragment(QTextDocumentFragment(&document));
}

// Where two documents' structures first part, both lines; empty when they read the same.
inline std::string structureDifference(const QTextDocument &one, const QTextDocument &other)
{
    const QStringList a = textDocumentStructure(one);
    const QStringList b = textDocumentStructure(other);
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QString left = a.value(i, QStringLiteral("(nothing)"));
        const QString right = b.value(i, QStringLiteral("(nothing)"));
        if (left != right)
            return QStringLiteral("line %1:\n%2\n%3").arg(i).arg(left, right).toStdString();
    }
    return {};
}

} // namespace TestSupport
