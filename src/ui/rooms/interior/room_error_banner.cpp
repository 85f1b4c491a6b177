#include "ui/rooms/interior/room_error_banner.h"

#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

RoomErrorBanner::RoomErrorBanner(const QString &name, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(name + QStringLiteral(".errorBanner"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    auto *symbol = new TWSymbolView(QStringLiteral("exclamationmark.triangle.fill"), 10, this);
    symbol->setColor(Tokens::danger);
    row->addWidget(symbol);
    m_text = new TWText(QString(), Tokens::typeBadge, Tokens::inkSecondary, this);
    m_text->setObjectName(name + QStringLiteral(".errorText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setMaximumHeight(2 * QFontMetrics(m_text->font()).lineSpacing() + 2);
    row->addWidget(m_text, 1);
    m_dismiss = new QPushButton(QStringLiteral("Dismiss"), this);
    m_dismiss->setObjectName(name + QStringLiteral(".errorDismiss"));
    m_dismiss->setFlat(true);
    m_dismiss->setCursor(Qt::PointingHandCursor);
    m_dismiss->setFont(kitFont(Tokens::typeBadge));
    m_dismiss->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }")
                                 .arg(Tokens::accent.resolve(this).name()));
    connect(m_dismiss, &QPushButton::clicked, this, &RoomErrorBanner::dismissed);
    row->addWidget(m_dismiss);
    hide();
}

void RoomErrorBanner::setError(const std::optional<QString> &error)
{
    m_text->setText(error.value_or(QString()));
    setAccessibleName(QStringLiteral("Error: ") + error.value_or(QString()));
    setVisible(error.has_value());
}

void RoomErrorBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor wash = Tokens::danger.resolve(this);
    wash.setAlphaF(0.10);
    painter.fillRect(rect(), wash);
    painter.fillRect(QRect(0, height() - 1, width(), 1), Tokens::hairline.resolve(this));
}
