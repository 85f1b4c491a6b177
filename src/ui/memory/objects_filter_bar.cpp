/*
 * Draws the pull-down chips and turns the type, date and author controls into edits of the view
 * model's ObjectFilters. Choosing a type, a date or an author copies the model's current filters,
 * changes one field and hands the copy back through setFilters(), so the other fields survive;
 * Clear puts in an empty set. The way back is filtersChanged, which runs refresh() to rewrite the
 * chips and show or hide Clear. The chosen date window is kept here, because the filters carry
 * just the cut-off time computed from it.
 */
#include "objects_filter_bar.h"

#include "memory/memory_records.h"
#include "memory/memory_words.h"
#include "ui/kit/icons.h"
#include "ui/kit/labels.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/tokens.h"
#include "ui/memory/models/objects_view_model.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QtMath>

namespace {

constexpr int chipHeight = 36;
constexpr int chipInset = 12;
constexpr int chevronSide = 10;

// Gives both the order of the date menu and the set dateWindowFromLabel() searches, so a window
// left out here can be neither chosen nor found by its label.
constexpr ObjectsFilterBar::DateWindow allWindows[] {
    ObjectsFilterBar::DateWindow::Any, ObjectsFilterBar::DateWindow::Day,
    ObjectsFilterBar::DateWindow::Week, ObjectsFilterBar::DateWindow::Month};

} // namespace

FilterMenuChip::FilterMenuChip(const QString &caption, QMenu *menu, QWidget *parent)
    : QAbstractButton(parent)
    , m_caption(caption)
    , m_menu(menu)
{
    // The chip pops the menu up but does not take ownership of it; the bar that builds the menu is
    // its parent.
    setFont(kitFont(Tokens::typeCallout));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(caption);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Opened without waiting on it: the menu's choice arrives through its actions.
    connect(this, &QAbstractButton::clicked, this,
            [this] { RowLifetime::popupMenu(m_menu, mapToGlobal(QPoint(0, height() + 4)), this); });
}

void FilterMenuChip::setValue(const std::optional<QString> &value)
{
    // An equal value returns early and costs no relayout. Otherwise updateGeometry() is needed
    // besides update(), because the width depends on the text: going from the caption to a longer
    // value must make the layout ask sizeHint() again.
    if (value == m_value)
        return;
    m_value = value;
    setAccessibleDescription(value.value_or(QString()));
    updateGeometry();
    update();
}

QString FilterMenuChip::shownText() const
{
    return m_value.value_or(m_caption);
}

QSize FilterMenuChip::sizeHint() const
{
    // Rounded up, with a pixel to spare, so the text is never elided at its own width.
    const int text = qCeil(QFontMetricsF(font()).horizontalAdvance(shownText())) + 1;
    // For a text 30.2 px wide, `text` is 31 + 1 = 32 and the chip is 12 + 32 + 4 + 10 + 12 = 70 px
    // wide. paintEvent() takes the same parts off again, so a change to this sum has to be made
    // there too.
    return {chipInset + text + 4 + chevronSide + chipInset, chipHeight};
}

void FilterMenuChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(shape, Tokens::surface.resolve(this));
    if (hasFocus()) {
        p.setPen(QPen(Tokens::accentRing(), 2));
        p.drawPath(shape);
    }
    const QRect inner = rect().adjusted(chipInset, 0, -chipInset, 0);
    p.setFont(font());
    p.setPen((m_value ? Tokens::ink : Tokens::inkSecondary).resolve(this));
    // In a 70 px chip `inner` is 46 px wide and this is 46 - 14 = 32 px, just what sizeHint() set
    // aside for the text.
    const QRect textRect = inner.adjusted(0, 0, -(4 + chevronSide), 0);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(shownText(), Qt::ElideRight, textRect.width()));
    // QRect::right() is left + width - 1, hence the + 1: in a 70 px chip the chevron starts at 57
    // - 10 + 1 = 48 and ends at 58, exactly 12 px from the edge.
    paintKitIcon(p,
                 QRectF(inner.right() - chevronSide + 1, (height() - chevronSide) / 2.0,
                        chevronSide, chevronSide),
                 QStringLiteral("chevron.down"), Tokens::inkTertiary.resolve(this));
}

ObjectsFilterBar::ObjectsFilterBar(ObjectsViewModel &model, const TallowinKit::Clock &clock,
                                   QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("objects.filters"));
    setAccessibleName(QStringLiteral("Filters"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_type = new FilterMenuChip(QStringLiteral("Type"), buildTypeMenu(), this);
    m_type->setObjectName(QStringLiteral("objects.filters.type"));
    row->addWidget(m_type, 0, Qt::AlignVCenter);
    m_date = new FilterMenuChip(QStringLiteral("Date"), buildDateMenu(), this);
    m_date->setObjectName(QStringLiteral("objects.filters.date"));
    row->addWidget(m_date, 0, Qt::AlignVCenter);

    m_author = new QLineEdit(this);
    m_author->setObjectName(QStringLiteral("objects.filters.author"));
    m_author->setPlaceholderText(QStringLiteral("Author"));
    m_author->setAccessibleName(QStringLiteral("Filter by author"));
    m_author->setFont(kitFont(Tokens::typeCallout));
    m_author->setFixedWidth(140);
    m_author->setClearButtonEnabled(false);
    connect(m_author, &QLineEdit::returnPressed, this, &ObjectsFilterBar::submitAuthor);
    row->addWidget(m_author, 0, Qt::AlignVCenter);

    m_clear = new QPushButton(QStringLiteral("Clear"), this);
    m_clear->setObjectName(QStringLiteral("objects.filters.clear"));
    m_clear->setFlat(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setFont(kitFont(Tokens::typeCaption));
    m_clear->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 0 4px; }")
            .arg(Tokens::accent.light));
    connect(m_clear, &QPushButton::clicked, this, &ObjectsFilterBar::clearAll);
    row->addWidget(m_clear, 0, Qt::AlignVCenter);
    row->addStretch();

    connect(&m_model, &ObjectsViewModel::filtersChanged, this, &ObjectsFilterBar::refresh);
    refresh();
}

QMenu *ObjectsFilterBar::buildTypeMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("objects.filters.typeMenu"));
    // The connections below capture this by value, since the local is gone once the function
    // returns. It reads the model's filters at the moment of the choice, not when the menu is
    // built.
    const auto choose = [this](std::optional<QString> type) {
        ObjectFilters filters = m_model.filters();
        filters.type = std::move(type);
        m_model.setFilters(filters);
    };
    connect(menu->addAction(QStringLiteral("All types")), &QAction::triggered, this,
            [choose] { choose(std::nullopt); });
    menu->addSeparator();
    for (const QString &type : MemoryObjectDTO::knownTypes()) {
        connect(menu->addAction(MemoryWords::kind(type)), &QAction::triggered, this,
                [choose, type] { choose(type); });
    }
    return menu;
}

QMenu *ObjectsFilterBar::buildDateMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("objects.filters.dateMenu"));
    for (const DateWindow window : allWindows) {
        connect(menu->addAction(label(window)), &QAction::triggered, this,
                [this, window] { chooseDate(window); });
    }
    return menu;
}

QString ObjectsFilterBar::label(DateWindow window)
{
    // There is no default branch, so a compiler can warn about a window that is not handled; Month
    // breaks out to the final return, which gives every path a value.
    switch (window) {
    case DateWindow::Any:
        return QStringLiteral("Any time");
    case DateWindow::Day:
        return QStringLiteral("Past 24h");
    case DateWindow::Week:
        return QStringLiteral("Past week");
    case DateWindow::Month:
        break;
    }
    return QStringLiteral("Past 30 days");
}

std::optional<ObjectsFilterBar::DateWindow>
ObjectsFilterBar::dateWindowFromLabel(const QString &text)
{
    for (const DateWindow window : allWindows) {
        if (label(window) == text)
            return window;
    }
    return std::nullopt;
}

std::optional<QDateTime> ObjectsFilterBar::cutOff(DateWindow window, const QDateTime &now)
{
    // Elapsed seconds, not calendar days: 604,800 is 7 × 86,400 and 2,592,000 is 30 × 86,400.
    // Across a daylight-saving change the cut-off's local time of day can therefore differ from
    // that of `now`.
    switch (window) {
    case DateWindow::Any:
        return std::nullopt;
    case DateWindow::Day:
        return now.addSecs(-86'400);
    case DateWindow::Week:
        return now.addSecs(-604'800);
    case DateWindow::Month:
        break;
    }
    return now.addSecs(-2'592'000);
}

void ObjectsFilterBar::chooseDate(DateWindow window)
{
    // Set before the model is touched, because setFilters() can lead to refresh(), which reads
    // m_dateWindow.
    m_dateWindow = window;
    ObjectFilters filters = m_model.filters();
    filters.dateAfter = cutOff(window, m_clock.now());
    m_model.setFilters(filters);
    refresh();
}

void ObjectsFilterBar::submitAuthor()
{
    // Spaces alone trim to an empty text and remove the author filter, as an empty field does.
    const QString author = m_author->text().trimmed();
    ObjectFilters filters = m_model.filters();
    filters.author = author.isEmpty() ? std::nullopt : std::optional(author);
    m_model.setFilters(filters);
}

void ObjectsFilterBar::clearAll()
{
    // A refresh() set off from here may still see the old date window, so the chips are refreshed
    // again at the end, once it is back to Any. Clearing the field does not emit returnPressed, so
    // submitAuthor() does not run.
    m_model.setFilters(ObjectFilters {});
    m_dateWindow = DateWindow::Any;
    m_author->clear();
    refresh();
}

void ObjectsFilterBar::refresh()
{
    const ObjectFilters &filters = m_model.filters();
    m_type->setValue(filters.type ? std::optional(MemoryWords::kind(*filters.type)) : std::nullopt);
    // Read from m_dateWindow, since a cut-off time alone does not tell which window it came from.
    // The author field is left as it is, so a refresh does not wipe text still being typed.
    m_date->setValue(m_dateWindow == DateWindow::Any ? std::nullopt
                                                     : std::optional(label(m_dateWindow)));
    m_clear->setVisible(!filters.isEmpty());
}
