#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "ui/kit/tokens.h"

#include <optional>

class QPainter;

// The kit's own symbol set, keyed by the symbol names screens use ("magnifyingglass",
// "lock.shield", ...). An unknown name draws nothing.
bool hasKitIcon(const QString &name);
void paintKitIcon(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color);
QPixmap kitIconPixmap(const QString &name, int side, const QColor &color,
                      qreal devicePixelRatio = 1);

// A square symbol in one colour; decorative (no accessible name of its own).
class TWSymbolView : public QWidget
{
    Q_OBJECT
public:
    TWSymbolView(const QString &name, int side, QWidget *parent = nullptr);

    void setSymbol(const QString &name);
    // A token colour; without one the symbol takes the widget's text colour.
    void setColor(const DynamicColor &color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    int m_side;
    std::optional<DynamicColor> m_color;
};
