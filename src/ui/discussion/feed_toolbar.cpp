/*
 * Keeps one filter state and makes the combo box, button, search field and senders popup show it.
 * A change made in a control copies the state, alters one part and goes through edit(), which
 * stores it, refreshes the controls and then emits filtersChanged. State set from outside takes
 * the same refresh but emits nothing, so a listener can hand it back without a loop. The popup
 * exists only while open and is filled anew at each refresh.
 */
#include "feed_toolbar.h"

#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/keep_clear.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/tokens.h"
#include "ui/kit/window_placement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// An entry's position here is also its index in the combo box: index 2 is System both when the box
// is filled and when a choice is read back.
const std::array<std::pair<DiscussionFeedKind, const char *>, 3> feedKindEntries {{
    {DiscussionFeedKind::All, "All messages"},
    {DiscussionFeedKind::Messages, "Messages only"},
    {DiscussionFeedKind::System, "System events"},
}};

} // namespace

DiscussionToolbar::DiscussionToolbar(QWidget *parent)
    : QWidget(parent)
    , m_kind(new QComboBox)
    , m_filtersButton(new QPushButton)
    , m_search(new TWSearchField(QStringLiteral("Search in conversation…"), false))
{
    // What the person presses to read the feed: toasts and cards stand clear of it.
    KeepClear::mark(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 8);
    row->setSpacing(8);
    m_kind->setAccessibleName(QStringLiteral("Feed"));
    m_kind->setFixedWidth(150);
    for (const auto &[kind, text] : feedKindEntries)
        m_kind->addItem(QString::fromUtf8(text), rawValue(kind));
    // activated comes from the person's choice only, so the setCurrentIndex() in refresh() does
    // not lead back into edit().
    connect(m_kind, &QComboBox::activated, this, [this](int index) {
        DiscussionFilterState next = m_filters;
        next.kind = feedKindEntries.at(index).first;
        edit(next);
    });
    row->addWidget(m_kind);

    m_filtersButton->setFont(kitFont(Tokens::typeCaption));
    m_filtersButton->setIcon(
        kitIcon(QStringLiteral("line.3.horizontal.decrease.circle"), 14, Tokens::ink));
    connect(m_filtersButton, &QPushButton::clicked, this, &DiscussionToolbar::toggleSenderFilters);
    row->addWidget(m_filtersButton);

    m_search->field()->setFont(kitFont(Tokens::typeCallout));
    connect(m_search, &TWSearchField::queryChanged, this, [this](const QString &query) {
        DiscussionFilterState next = m_filters;
        next.query = query; // never trimmed here
        edit(next);
    });
    row->addWidget(m_search, 1);
    refresh();
}

void DiscussionToolbar::setFilters(const DiscussionFilterState &filters)
{
    if (m_filters == filters)
        return;
    m_filters = filters;
    refresh();
}

void DiscussionToolbar::setSenderOptions(const QStringList &senders)
{
    if (m_senderOptions == senders)
        return;
    m_senderOptions = senders;
    rebuildPopup();
}

// Equal state ends here, so a control that reports a value already stored causes no second signal.
void DiscussionToolbar::edit(const DiscussionFilterState &filters)
{
    if (m_filters == filters)
        return;
    m_filters = filters;
    // The controls are brought in line first, so a listener finds them matching the state it
    // receives.
    refresh();
    Q_EMIT filtersChanged(m_filters);
}

void DiscussionToolbar::refresh()
{
    const auto at
        = std::find_if(feedKindEntries.cbegin(), feedKindEntries.cend(),
                       [this](const auto &entry) { return entry.first == m_filters.kind; });
    m_kind->setCurrentIndex(int(at - feedKindEntries.cbegin()));
    m_filtersButton->setText(m_filters.senders.isEmpty()
                                 ? QStringLiteral("Filters")
                                 : QStringLiteral("Filters (%1)").arg(m_filters.senders.size()));
    // While the person types, the field already holds this query, and it is left untouched.
    if (m_search->query() != m_filters.query)
        m_search->setQuery(m_filters.query);
    rebuildPopup();
}

void DiscussionToolbar::toggleSenderFilters()
{
    if (m_popup) {
        m_popup->close();
        return;
    }
    auto *popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::StyledPanel);
    popup->setMinimumWidth(200);
    new QVBoxLayout(popup);
    // Set before rebuildPopup(), which returns at once on a null popup and needs the layout
    // installed above.
    m_popup = popup;
    rebuildPopup();
    popup->adjustSize();
    WindowPlacement::placePopover(popup, m_filtersButton, 0, WindowPlacement::Side::BelowLeading);
    popup->show();
}

void DiscussionToolbar::rebuildPopup()
{
    if (!m_popup)
        return;
    QLayout *column = m_popup->layout();
    // The old check boxes and button are destroyed during this call, so it must not run inside one
    // of their own signals.
    clearLayout(*column, ClearedWidgets::DeleteNow);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto *title = new TWText(QStringLiteral("Senders"), Tokens::typeCaption, Tokens::ink);
    title->setWeight(QFont::DemiBold);
    column->addWidget(title);
    if (m_senderOptions.isEmpty())
        column->addWidget(new TWText(QStringLiteral("No senders yet."), Tokens::typeCaption,
                                     Tokens::inkTertiary));
    for (const QString &name : std::as_const(m_senderOptions)) {
        // The name is a sender's own: shown as plain text.
        auto *toggle = new QCheckBox;
        toggle->setText(literalButtonText(name));
        toggle->setFont(kitFont(Tokens::typeCaption));
        // Checked before the connection is made, so filling the popup edits nothing.
        toggle->setChecked(m_filters.senders.contains(name));
        connect(toggle, &QCheckBox::toggled, this, [this, name](bool on) {
            DiscussionFilterState next = m_filters;
            if (on)
                next.senders.insert(name);
            else
                next.senders.remove(name);
            // edit() rebuilds the popup and deletes this very check box, so it waits until the
            // toggled signal has returned to the event loop. The clear button below waits for the
            // same reason.
            QMetaObject::invokeMethod(
                this, [this, next] { edit(next); }, Qt::QueuedConnection);
        });
        column->addWidget(toggle);
    }
    // Depends on the chosen senders, not the offered ones, so a chosen name that has no check box
    // can still be cleared.
    if (!m_filters.senders.isEmpty()) {
        auto *clear = new QPushButton(QStringLiteral("Clear filters"));
        clear->setFont(kitFont(Tokens::typeCaption));
        connect(clear, &QPushButton::clicked, this, [this] {
            DiscussionFilterState next = m_filters;
            next.senders.clear();
            QMetaObject::invokeMethod(
                this, [this, next] { edit(next); }, Qt::QueuedConnection);
        });
        column->addWidget(clear);
    }
    m_popup->adjustSize();
}
