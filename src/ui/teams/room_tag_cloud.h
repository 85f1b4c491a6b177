#pragma once

#include <QStringList>
#include <QWidget>

class FilterChip;
class TWText;

// The tags a room is described with: "Select up to 5 that apply" with the count chosen, and one
// chip per tag of a fixed set. Choosing a chip removes its tag when chosen, else appends it while
// fewer than five are chosen; while five are, the others are drawn faint.
class RoomTagCloud : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxTags = 5;
    // The fixed set, in the order the chips stand.
    static const QStringList &tags();
    // The chosen list after choosing `tag`.
    static QStringList toggled(QStringList selected, const QString &tag);

    explicit RoomTagCloud(QWidget *parent = nullptr);

    const QStringList &selected() const { return m_selected; }
    void setSelected(QStringList selected);
    FilterChip *chip(const QString &tag) const;

Q_SIGNALS:
    void selectedChanged();

private:
    void refresh();

    QStringList m_selected;
    TWText *m_count;
    QList<FilterChip *> m_chips;
};
