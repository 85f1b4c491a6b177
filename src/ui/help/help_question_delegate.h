#pragma once

#include <QStyledItemDelegate>

// Draws the help list: section headings, and questions wrapped over at most two lines (the
// second elided when cut).
class HelpQuestionDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum Roles {
        // The page a row selects.
        SlugRole = Qt::UserRole + 1,
        // True on a section heading.
        HeadingRole,
    };
    static constexpr int maxLines = 2;

    using QStyledItemDelegate::QStyledItemDelegate;

    // The lines a question takes at a width.
    static QStringList linesFor(const QString &text, const QFont &font, int width);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
