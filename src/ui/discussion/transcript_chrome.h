#pragma once

#include "ui/kit/tokens.h"

#include <QString>
#include <QWidget>

class QPushButton;

// Small pieces the transcript's popovers and sheets share.
namespace TranscriptChrome {

// A one-point line in the border colour.
class Divider : public QWidget
{
public:
    explicit Divider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A borderless text button without a background, its text in `color`.
QPushButton *plainButton(const QString &text, const DynamicColor &color, const TypeToken &type,
                         QWidget *parent);
// A borderless button showing only a symbol.
QPushButton *symbolButton(const QString &symbol, int side, const DynamicColor &color,
                          const QString &accessibleName, QWidget *parent);

} // namespace TranscriptChrome
