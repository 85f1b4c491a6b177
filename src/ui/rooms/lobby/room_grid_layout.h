#pragma once

#include <QLayout>
#include <QList>

// The room grid's columns: as many as fit at 260 px each, 12 px apart, sharing the width, none
// wider than 420 px; rows 12 px apart, each as tall as its tallest cell and at least 152 px.
class RoomGridLayout final : public QLayout
{
public:
    static constexpr int minimumColumn = 260;
    static constexpr int maximumColumn = 420;
    static constexpr int spacing = 12;
    static constexpr int minimumRow = 152;

    struct Columns
    {
        int count = 1;
        int width = minimumColumn;
        bool operator==(const Columns &) const = default;
    };
    // The columns for a content width.
    static Columns columnsFor(int width);

    explicit RoomGridLayout(QWidget *parent = nullptr);
    ~RoomGridLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Lays the cells out in `rect` (only measuring when `apply` is false); the height used.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
};
