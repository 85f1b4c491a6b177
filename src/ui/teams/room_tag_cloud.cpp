/*
 * Draws the tag chips and keeps the chosen list behind them. A click passes the current list
 * through toggled and hands the result to setSelected, which stores it, redraws through refresh
 * and then signals. The chips are built in the order of tags(), and chip() depends on that shared
 * order to find a chip by index.
 */
#include "ui/teams/room_tag_cloud.h"

#include "ui/kit/controls.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

const QStringList &RoomTagCloud::tags()
{
    static const QStringList all {"Feature",     "Bug fix",  "Refactor", "Research",
                                  "Design",      "Docs",     "Testing",  "Infrastructure",
                                  "Performance", "Security", "Launch",   "Data"};
    return all;
}

// Works on its own copy, so the caller's list stays as it was. With five tags chosen, a sixth
// comes back as the same list, which setSelected then drops without a signal.
QStringList RoomTagCloud::toggled(QStringList selected, const QString &tag)
{
    if (selected.contains(tag))
        selected.removeAll(tag);
    else if (selected.size() < maxTags)
        selected.append(tag);
    return selected;
}

RoomTagCloud::RoomTagCloud(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("roomTagCloud"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->addWidget(new TWText(QStringLiteral("Select up to 5 that apply"), Tokens::typeCaption,
                                 Tokens::inkSecondary, this));
    header->addStretch(1);
    m_count = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary, this);
    m_count->setObjectName(QStringLiteral("roomTagCloud.count"));
    header->addWidget(m_count);
    column->addLayout(header);
    auto *chips = new QWidget(this);
    auto *flow = new FlowLayout(6, 6, chips);
    for (const QString &tag : tags()) {
        auto *chip = new FilterChip(tag, false, chips);
        // The chip owns its effect, and refresh casts to this type unchecked, so a chip without
        // one would crash there.
        chip->setGraphicsEffect(new QGraphicsOpacityEffect(chip));
        connect(chip, &FilterChip::clicked, this,
                [this, tag] { setSelected(toggled(m_selected, tag)); });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    column->addWidget(chips);
    refresh();
}

void RoomTagCloud::setSelected(QStringList selected)
{
    if (selected == m_selected)
        return;
    // Stored and redrawn before the signal, so a listener that reads selected() or a chip sees the
    // new state.
    m_selected = std::move(selected);
    refresh();
    Q_EMIT selectedChanged();
}

FilterChip *RoomTagCloud::chip(const QString &tag) const
{
    const qsizetype index = tags().indexOf(tag);
    return index < 0 ? nullptr : m_chips.at(index);
}

void RoomTagCloud::refresh()
{
    m_count->setText(QStringLiteral("%1/%2").arg(m_selected.size()).arg(maxTags));
    // Nothing trims a list given to setSelected, so a longer one counts as full too.
    const bool full = m_selected.size() >= maxTags;
    for (FilterChip *chip : std::as_const(m_chips)) {
        const bool chosen = m_selected.contains(chip->text());
        chip->setSelected(chosen);
        static_cast<QGraphicsOpacityEffect *>(chip->graphicsEffect())
            ->setOpacity(full && !chosen ? 0.4 : 1.0);
    }
}
