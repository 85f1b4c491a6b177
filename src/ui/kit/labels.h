#pragma once

#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QStyledItemDelegate>
#include <QWidget>

#include <optional>

class QVBoxLayout;
class QHBoxLayout;

// The small upper-case label over a section of a page.
class TWSectionLabel : public TWText
{
    Q_OBJECT
public:
    explicit TWSectionLabel(const QString &text, QWidget *parent = nullptr);
};

// A small outlined tag naming the scope a page or list is filtered to.
class TWScopeLabel : public QWidget
{
    Q_OBJECT
public:
    explicit TWScopeLabel(const QString &text, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

// Plain text wrapped over at most `maxLines` lines (none: no limit), the last line elided at
// the tail when the text does not fit.
class TWClampedText : public QWidget
{
    Q_OBJECT
public:
    TWClampedText(const QString &text, const TypeToken &type, const DynamicColor &color,
                  std::optional<int> maxLines, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // The lines drawn at a width (the last one elided when cut).
    QStringList linesForWidth(int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QStringList layoutLines(int width) const;

    QString m_text;
    DynamicColor m_color;
    std::optional<int> m_maxLines;
    // The last width laid out and its lines: layouts, size hints and paints ask again and again.
    mutable std::optional<int> m_linesWidth;
    mutable QStringList m_lines;
};

// The header at the top of a page: eyebrow and rule, a title with room for a control beside
// it, a lede, and optional content under it.
class TWPageHero : public QWidget
{
    Q_OBJECT
public:
    TWPageHero(const QString &eyebrow, const QString &title, const QString &lede,
               std::optional<int> ledeLineLimit, int ledeMeasure, QWidget *parent = nullptr);

    // Content beside the title and under the lede; the hero takes ownership.
    void setTitleTrailing(QWidget *widget);
    void setTrailing(QWidget *widget);

    TWText *eyebrowView() const { return m_eyebrow; }
    TWClampedText *titleView() const { return m_title; }
    TWClampedText *ledeView() const { return m_lede; }

private:
    TWText *m_eyebrow;
    TWClampedText *m_title;
    TWClampedText *m_lede;
    QHBoxLayout *m_titleRow;
    QVBoxLayout *m_trailingBox;
};

// What a list row shows; one paint routine serves the row widget and the item delegate.
struct ListRowContent
{
    QString title;
    std::optional<QString> subtitle;
    std::optional<QString> trailing;
    bool selected = false;
    bool operator==(const ListRowContent &) const = default;
};

void paintListRow(QPainter &painter, const QRect &rect, const ListRowContent &row,
                  ColorScheme scheme);
QSize listRowSizeHint(const ListRowContent &row);
// One spoken line: title, subtitle and trailing note.
QString listRowSpokenText(const ListRowContent &row);

// A plain selectable row: title, optional subtitle and trailing note; 44 px at least.
class TWListRow : public QWidget
{
    Q_OBJECT
public:
    explicit TWListRow(const ListRowContent &row, QWidget *parent = nullptr);

    void setSelected(bool selected);
    void setContent(const ListRowContent &row);
    const ListRowContent &content() const { return m_row; }
    QSize sizeHint() const override { return listRowSizeHint(m_row); }
    QSize minimumSizeHint() const override { return {0, 44}; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ListRowContent m_row;
};

// Draws model items as list rows: the display role is the title, the two roles below the
// subtitle and trailing note, the view's selection the selected look.
class TWListRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum Roles {
        SubtitleRole = Qt::UserRole + 1, // QString, absent for none
        TrailingRole, // QString, absent for none
    };

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static ListRowContent contentOf(const QModelIndex &index, bool selected);
};
