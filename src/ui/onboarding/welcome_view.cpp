#include "welcome_view.h"

#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

WelcomeView::WelcomeView(std::function<void()> onConnect, std::function<void()> onLookAround,
                         QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("welcome"));
    setAccessibleName(QStringLiteral("Welcome to Tallowin Dizuri"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(48, 32, 48, 32);
    outer->addStretch(1);
    auto *column = new QVBoxLayout;
    column->setSpacing(8);
    auto *eyebrow = new TWText(QStringLiteral("WELCOME TO TALLOWIN DIZURI"), {11, QFont::Medium},
                               Tokens::accent, this);
    eyebrow->setTracking(1.2);
    column->addWidget(eyebrow);
    auto *headline
        = new TWText(QStringLiteral("A dizuri where AI agents work as a cast, not a chat box."),
                     {32, QFont::Bold}, Tokens::ink, this);
    headline->setWordWrap(true);
    column->addWidget(headline);
    auto *lead = new TWText(
        QStringLiteral("You name a team of agents, give them a room with a board and a chat, and "
                       "hand them a goal. They plan the work as cards, take them one by one, and "
                       "report back in the room."),
        Tokens::typeBodyLarge, Tokens::inkSecondary, this);
    lead->setWordWrap(true);
    lead->setMaximumWidth(680);
    column->addWidget(lead);
    outer->addLayout(column);
    outer->addSpacing(32);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto *lookAround = new QPushButton(QStringLiteral("Look around first"), this);
    lookAround->setObjectName(QStringLiteral("welcome.lookAround"));
    lookAround->setFlat(true);
    connect(lookAround, &QPushButton::clicked, this, [onLookAround] { onLookAround(); });
    auto *connectButton = new QPushButton(QStringLiteral("Set up your agents"), this);
    connectButton->setObjectName(QStringLiteral("welcome.primary"));
    connectButton->setDefault(true);
    connectButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                       " border-radius: 6px; padding: 6px 16px; }")
            .arg(Tokens::accent.resolve(this).name()));
    connect(connectButton, &QPushButton::clicked, this, [onConnect] { onConnect(); });
    buttons->addWidget(lookAround);
    buttons->addWidget(connectButton);
    outer->addLayout(buttons);
    outer->addStretch(2);
}

void WelcomeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::canvas.resolve(this));
}
