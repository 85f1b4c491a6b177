/*
 * Builds the rows that lead a feed: a header naming a direct message's counterpart, and a button
 * for older messages. The header takes plain info made by of() together with the current time,
 * renews its texts on every setInfo() and rebuilds the avatar and dot only when needed. The load
 * row flips between button and loader, and leaves the loading itself to its callback.
 */
#include "feed_lead_rows.h"
#include "foundation/hook.h"

#include "message_row.h"

#include "discussion/feed_labels.h"
#include "tallowin_kit/iso8601_date_parser.h"
#include "ui/agents/agent_avatar.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>

DirectMessageHeaderInfo
DirectMessageHeaderInfo::of(const std::optional<DiscussionAgent> &counterpart,
                            const std::optional<QString> &rosterName)
{
    DirectMessageHeaderInfo info;
    if (counterpart) {
        info.agentId = counterpart->agentId;
        info.name = counterpart->displayName;
        info.colorHex = counterpart->avatarColor;
        info.presence.isOnline = counterpart->isOnline();
        info.presence.lastSeenAt = TallowinKit::ISO8601DateParser::parse(counterpart->lastSeenAt);
    } else {
        // Without a counterpart only the name is filled in; id, colour and presence keep their
        // defaults.
        info.name = rosterName.value_or(QStringLiteral("Direct Message"));
    }
    return info;
}

DirectMessageHeader::DirectMessageHeader(const PersonaReading *recipes, QWidget *parent)
    : QWidget(parent)
    , m_recipes(recipes)
    , m_avatarBox(new QWidget)
    , m_name(new TWText(QString(), Tokens::typeBody, Tokens::ink))
    , m_presence(new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary))
{
    setObjectName(QStringLiteral("chat.dmHeader"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 8);
    row->setSpacing(8);
    // The dot hangs over the avatar's bottom-trailing corner.
    m_avatarBox->setFixedSize(28, 28);
    row->addWidget(m_avatarBox, 0, Qt::AlignVCenter);
    m_name->setWeight(QFont::DemiBold);
    row->addWidget(m_name, 0, Qt::AlignVCenter);
    row->addWidget(m_presence, 0, Qt::AlignVCenter);
    row->addStretch(1);
}

void DirectMessageHeader::setInfo(const DirectMessageHeaderInfo &info, const QDateTime &now)
{
    m_info = info;
    // The wording depends on the time passed in, so an ageing "Active 5m ago" moves on only when
    // setInfo() is called again.
    const PresenceLine line = presenceLine(info.presence, now);
    m_name->setText(info.name);
    m_presence->setText(QStringLiteral("\u00b7 ") + line.text);
    // Rebuilt only when what the avatar or dot draw changed.
    const QString key = info.agentId.value_or(QString()) + QLatin1Char('\n') + info.name
        + QLatin1Char('\n') + info.colorHex.value_or(QString()) + QLatin1Char('\n') + line.text;
    // The key is an optional, so the first call builds the avatar even if all the info is empty.
    // Presence text is part of it: going from 5m to 6m rebuilds both widgets.
    if (m_drawnKey == key)
        return;
    m_drawnKey = key;
    // Pointers handed out by avatar() and presenceDot() end here, so callers must not keep them
    // across setInfo().
    delete m_avatar;
    delete m_dot;
    m_avatar = new AgentAvatar(info.agentId, info.name, info.colorHex, 26, info.presence.isOnline,
                               std::nullopt, m_avatarBox);
    m_avatar->setRecipes(m_recipes);
    m_avatar->setGeometry(0, 0, 26, 26);
    // A child added to a parent that is already visible stays hidden until shown.
    m_avatar->show();
    m_dot = new PresenceDot(line, m_avatarBox);
    // Flush with the box's corner, 2 px beyond the 26 px avatar: a dot 8 wide starts at x 20.
    m_dot->move(28 - m_dot->width(), 28 - m_dot->height());
    m_dot->raise();
    m_dot->show();
}

LoadOlderRow::LoadOlderRow(std::function<void()> onLoad, QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedWidget)
    , m_button(new QPushButton(title))
{
    setObjectName(QStringLiteral("chat.loadOlder"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 0);
    row->addStretch(1);
    m_button->setFont(kitFont(Tokens::typeCaption));
    m_button->setCursor(Qt::PointingHandCursor);
    // A click only runs the callback; the loader appears when the owner calls setLoading().
    connect(m_button, &QPushButton::clicked, this,
            [onLoad = Hook<void()>(std::move(onLoad))] { onLoad(); });
    // The order matters: setLoading() and loading() count on the button being page 0 and the
    // loader page 1.
    m_stack->addWidget(m_button);
    m_stack->addWidget(new TWLoader(TWLoader::Scale::Inline, std::nullopt, Tokens::accent));
    m_stack->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_stack);
    row->addStretch(1);
}

void LoadOlderRow::setLoading(bool loading)
{
    // Showing the loader also hides the button, so it can't be clicked again meanwhile.
    m_stack->setCurrentIndex(loading ? 1 : 0);
}

void LoadOlderRow::setTitle(const QString &text)
{
    m_button->setText(text);
}

bool LoadOlderRow::loading() const
{
    // The visible page is the row's only record of whether it is loading.
    return m_stack->currentIndex() == 1;
}
