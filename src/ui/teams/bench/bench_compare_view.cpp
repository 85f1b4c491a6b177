/*
 * Shows bench personas as a comparison table: a sortable header over one row per persona, each
 * with a contract that unfolds beneath it. setRows matches incoming facts to row widgets by recipe
 * id, and refresh then puts the widgets in sorted order and tells them whether they are open or
 * last. The view holds the sort key, the one open id, the library and the visible columns; rows
 * report clicks through toggleExpanded and send their add signals on through the view. Header and
 * rows repeat the same fixed widths and spacing, so these must change together.
 */
#include "ui/teams/bench/bench_compare_view.h"

#include "agents/adapters/agent_client_texts.h"
#include "ui/agents/agent_avatar.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/row_lifetime.h"
#include "ui/teams/bench/bench_add_control.h"

#include <QApplication>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace {

constexpr TypeToken benchBodyType {13, QFont::Normal};
constexpr TypeToken benchCaptionType {12, QFont::Normal};
constexpr TypeToken benchLabelType {11, QFont::Medium};

DynamicColor benchHexColor(const QString &hex)
{
    // Both values of the dynamic color get the same hex, so a persona's own color does not vary as
    // the tokens can.
    return DynamicColor {hex, hex};
}

QString benchFirstLowered(const QString &text)
{
    // Only the first character changes, so names later in the text keep their capitals: "Ready on
    // Linux" becomes "ready on Linux".
    return text.isEmpty() ? text : text.left(1).toLower() + text.mid(1);
}

DynamicColor benchLineColor(BenchRowFacts::Line::Tone tone)
{
    switch (tone) {
    case BenchRowFacts::Line::Tone::Warning:
        return Tokens::warning;
    case BenchRowFacts::Line::Tone::Success:
        return Tokens::success;
    // Secondary leaves the switch for the shared return below. With no default label, compilers
    // that check enum switches can point out a tone added later.
    case BenchRowFacts::Line::Tone::Secondary:
        break;
    }
    return Tokens::inkSecondary;
}

// A header title that sorts: primary while its key sorts, with an arrow beside it.
class BenchSortButton final : public QToolButton
{
public:
    BenchSortButton(const QString &title, QWidget *parent)
        : QToolButton(parent)
        , m_title(title.toUpper())
    {
        setCursor(Qt::PointingHandCursor);
        // The accessible name keeps the title's own case; only the painted copy is in capitals.
        setAccessibleName(title);
        QFont font = kitFont(TypeToken {10, QFont::Medium});
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        setFont(font);
    }

    void setActive(bool active)
    {
        m_active = active;
        // The size hint depends on m_active, so the layout has to ask for it again as well as
        // repaint.
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        const int text = fontMetrics().horizontalAdvance(m_title);
        // The extra 11 is the arrow's 8 plus the gap of 3 used in paintEvent. A title 50 wide asks
        // for 52 while idle and 63 while it sorts.
        return {text + (m_active ? 11 : 0) + 2, fontMetrics().height() + 4};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = (m_active ? Tokens::ink : Tokens::inkTertiary).resolve(this);
        painter.setPen(color);
        painter.setFont(font());
        const int text = fontMetrics().horizontalAdvance(m_title);
        painter.drawText(QRect(0, 0, text + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         m_title);
        if (m_active) {
            const QPixmap arrow = kitSymbolPixmap(QStringLiteral("arrow.up"), 8, color, color,
                                                  SymbolWeight::Regular, devicePixelRatioF());
            painter.drawPixmap(QPointF(text + 3, (height() - 8) / 2.0), arrow);
        }
    }

private:
    QString m_title;
    bool m_active = false;
};

// The model id in a small outlined chip.
class BenchModelChip final : public QWidget
{
public:
    explicit BenchModelChip(QWidget *parent)
        : QWidget(parent)
    {
        setFont(kitFont(TypeToken {11, QFont::Normal, true}));
        // Maximum lets the chip shrink below its hint but not grow past it, so a short id keeps a
        // short outline.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

    void setModel(const QString &model)
    {
        m_model = model;
        setAccessibleName(model);
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        // The 15 covers the 7 of padding on each side that paintEvent leaves, plus 1 to spare. The
        // cap equals the model cell's fixed width: a 100-wide id gives a 115-wide chip, while a
        // 140-wide id stops at 150 and is elided to 136.
        return {qMin(fontMetrics().horizontalAdvance(m_model) + 15, 150),
                fontMetrics().height() + 4};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
        painter.setBrush(Tokens::card.resolve(this));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.setPen(Tokens::inkSecondary.resolve(this));
        painter.drawText(rect().adjusted(7, 0, -7, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(m_model, Qt::ElideRight, width() - 14));
    }

private:
    QString m_model;
};

// The chevron that opens and closes a row's contract; it turns over while open.
class BenchExpandButton final : public QToolButton
{
public:
    using QToolButton::QToolButton;

    void setExpanded(bool expanded)
    {
        m_expanded = expanded;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = Tokens::inkTertiary.resolve(this);
        const QPixmap chevron = kitSymbolPixmap(QStringLiteral("chevron.down"), 10, color, color,
                                                SymbolWeight::Regular, devicePixelRatioF());
        // The origin moves to the button's centre first, so the half turn spins the 10-unit
        // chevron about its own middle and leaves it in place.
        painter.translate(width() / 2.0, height() / 2.0);
        if (m_expanded)
            painter.rotate(180);
        painter.drawPixmap(QPointF(-5, -5), chevron);
    }

private:
    bool m_expanded = false;
};

// The hairline under the header.
class BenchHeaderRule final : public QWidget
{
public:
    explicit BenchHeaderRule(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Tokens::hairline.resolve(this));
    }
};

// The two flexible columns share the width evenly, whatever their texts.
void benchShareWidth(QWidget *cell)
{
    // With Ignored the layout disregards the text's size hint and only the stretch factor counts.
    // Header and row cells both go through here; otherwise a long tagline would widen its column
    // in one row and put it out of line with the header.
    QSizePolicy policy = cell->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    cell->setSizePolicy(policy);
}

} // namespace

// One bench row with its contract beneath it; clicking toggles the contract, dragging carries
// the persona's bench payload.
class BenchCompareRow final : public QWidget
{
public:
    // Widgets are built without content and filled by the setFacts call at the end. The view must
    // still hand over the library and the visible columns, then call setExpanded and setLast,
    // which it does from setRows and refresh.
    BenchCompareRow(BenchCompareView *view, const QString &teamId, const BenchRowFacts &facts)
        : QWidget(view)
        , m_view(view)
        , m_teamId(teamId)
        , m_facts(facts)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_line = new QWidget(this);
        m_line->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        auto *row = new QHBoxLayout(m_line);
        // The side margins of 4, the spacing of 12, the 180-wide persona cell and the 150-wide
        // model cell match the header built in buildHeader; columnsFor counts on them too.
        row->setContentsMargins(4, 7, 4, 7);
        row->setSpacing(12);

        auto *persona = new QWidget(m_line);
        persona->setFixedWidth(180);
        auto *personaRow = new QHBoxLayout(persona);
        personaRow->setContentsMargins(0, 0, 0, 0);
        personaRow->setSpacing(9);
        m_avatar = new AgentAvatar(std::nullopt, QString(), std::nullopt, 26, false, std::nullopt,
                                   persona);
        personaRow->addWidget(m_avatar);
        auto *names = new QVBoxLayout;
        names->setSpacing(1);
        m_name = new TWText(QString(), benchBodyType, Tokens::ink, persona);
        m_name->setWeight(QFont::DemiBold);
        m_name->setElided(true);
        m_role = new TWText(QString(), benchLabelType, Tokens::ink, persona);
        m_role->setElided(true);
        names->addWidget(m_name);
        names->addWidget(m_role);
        personaRow->addLayout(names, 1);
        row->addWidget(persona);

        m_does = new TWText(QString(), benchCaptionType, Tokens::inkSecondary, m_line);
        m_does->setWordWrap(true);
        // Wrapped text is held to two lines, so a long tagline cannot stretch the row.
        m_does->setMaximumHeight(m_does->fontMetrics().lineSpacing() * 2);
        benchShareWidth(m_does);
        row->addWidget(m_does, 1);
        m_bestAt = new TWText(QString(), benchCaptionType, Tokens::success, m_line);
        m_bestAt->setWordWrap(true);
        m_bestAt->setMaximumHeight(m_bestAt->fontMetrics().lineSpacing() * 2);
        benchShareWidth(m_bestAt);
        row->addWidget(m_bestAt, 1);

        auto *modelCell = new QWidget(m_line);
        modelCell->setFixedWidth(150);
        // Kept so that showColumns can hide the chip and the readiness text as one column.
        m_modelCell = modelCell;
        auto *modelColumn = new QVBoxLayout(modelCell);
        modelColumn->setContentsMargins(0, 0, 0, 0);
        modelColumn->setSpacing(3);
        m_chip = new BenchModelChip(modelCell);
        m_chip->setObjectName(QStringLiteral("bench.model"));
        modelColumn->addWidget(m_chip, 0, Qt::AlignLeft);
        m_readiness
            = new TWText(QString(), TypeToken {10, QFont::Normal}, Tokens::inkSecondary, modelCell);
        m_readiness->setElided(true);
        modelColumn->addWidget(m_readiness);
        row->addWidget(modelCell);

        auto *controls = new QHBoxLayout;
        controls->setSpacing(12);
        m_add = new BenchAddControl(teamId, facts, m_line);
        controls->addWidget(m_add);
        m_expand = new BenchExpandButton(m_line);
        m_expand->setFixedSize(18, 26);
        m_expand->setCursor(Qt::PointingHandCursor);
        controls->addWidget(m_expand);
        row->addLayout(controls);
        column->addWidget(m_line);

        m_contract = new QWidget(this);
        m_contract->setAccessibleName(QStringLiteral("Contract"));
        auto *contractOuter = new QVBoxLayout(m_contract);
        contractOuter->setContentsMargins(16, 16, 16, 16);
        contractOuter->setSpacing(8);
        m_instructions = new TWText(QString(), benchBodyType, Tokens::inkSecondary, m_contract);
        m_instructions->setWordWrap(true);
        contractOuter->addWidget(m_instructions);
        m_grid = new QGridLayout;
        m_grid->setHorizontalSpacing(12);
        m_grid->setVerticalSpacing(4);
        m_grid->setContentsMargins(0, 4, 0, 0);
        m_grid->setColumnMinimumWidth(0, 96);
        m_grid->setColumnStretch(1, 1);
        contractOuter->addLayout(m_grid);
        // The contract is a plain widget with no paint code of its own; eventFilter draws its
        // card.
        m_contract->installEventFilter(this);
        column->addWidget(m_contract);
        m_contract->hide();
        column->addSpacing(1); // the divider's line

        // The effect sits on the line alone, so an open contract stays at full strength under a
        // dimmed row.
        m_opacity = new QGraphicsOpacityEffect(m_line);
        m_line->setGraphicsEffect(m_opacity);

        // These connections go from signal to signal: the view emits the same request with the
        // same arguments, and the row takes no part.
        connect(m_add, &BenchAddControl::addRequested, view, &BenchCompareView::addRequested);
        connect(m_add, &BenchAddControl::recastAndAddRequested, view,
                &BenchCompareView::recastAndAddRequested);
        connect(m_add, &BenchAddControl::setUpRequested, view, &BenchCompareView::setUpRequested);
        // The id is read at click time, so it follows whatever setFacts stored last.
        connect(m_expand, &QToolButton::clicked, this,
                [this] { m_view->toggleExpanded(m_facts.recipe.id); });
        // This has to come last, since it writes to nearly every widget made above, the opacity
        // effect and the contract grid included.
        setFacts(facts);
    }

    // Refills the whole row in place, so the widget, its open state and its position survive a
    // change of facts. The chevron's tooltip also contains the name but is set in setExpanded,
    // which the view's refresh calls after each update of the rows.
    void setFacts(const BenchRowFacts &facts)
    {
        m_facts = facts;
        const AgentRecipe &p = facts.recipe;
        setObjectName(QStringLiteral("team.") + accessibilitySlug(m_teamId)
                      + QStringLiteral(".bench.row.") + accessibilitySlug(p.id));
        setAccessibleName(p.name + QStringLiteral(", ") + p.role);
        m_expand->setObjectName(QStringLiteral("team.") + accessibilitySlug(m_teamId)
                                + QStringLiteral(".bench.expand.") + accessibilitySlug(p.id));
        m_contract->setObjectName(teamBenchContractID(m_teamId, p.id));
        m_avatar->setAgent(std::nullopt, p.name, p.colorHex, p.avatar);
        m_name->setText(p.name);
        m_role->setText(p.role);
        m_role->setColor(benchHexColor(p.colorHex));
        m_does->setText(p.tagline);
        m_bestAt->setText(QStringLiteral("▲ ") + p.strength);
        // The model it runs on here: a row re-cast to another tool names that tool's model.
        const AgentRecipe here = facts.runsHere();
        m_chip->setModel(here.model.prefers);
        const BenchRowFacts::Line line = facts.readinessLine();
        m_readiness->setText(line.text);
        m_readiness->setColor(benchLineColor(line.tone));
        m_chip->setToolTip(
            plainToolTip(QStringLiteral("Falls back to %1 when %2 isn’t offered here")
                             .arg(here.model.degradesTo, here.model.prefers)));
        m_add->setFacts(facts);
        // A blocked persona dims only when it is not portable either. The effect is switched off
        // at full strength, so ordinary rows paint directly and skip the offscreen pass a graphics
        // effect needs.
        const bool dimmed = facts.availability.isBlocked() && !facts.portable;
        m_opacity->setOpacity(dimmed ? 0.6 : 1.0);
        m_opacity->setEnabled(dimmed);
        m_instructions->setText(p.persona);
        refreshGrid();
    }

    // Only the "Also on" entry depends on the library, but the grid is rebuilt as a whole because
    // its line numbers shift when that entry comes or goes.
    void setLibrary(const QList<AgentRecipe> &library)
    {
        m_library = library;
        refreshGrid();
    }

    void showColumns(const BenchCompareView::Columns &columns)
    {
        m_does->setVisible(columns.does);
        m_bestAt->setVisible(columns.bestAt);
        m_modelCell->setVisible(columns.model);
    }

    // Called by the view only, which makes sure that at most one row is open. The row never
    // changes its own state on a click; it asks through toggleExpanded and waits for this call.
    void setExpanded(bool expanded)
    {
        m_expanded = expanded;
        m_contract->setVisible(expanded);
        m_expand->setExpanded(expanded);
        m_expand->setToolTip(
            expanded ? QStringLiteral("Hide the contract")
                     : plainToolTip(QStringLiteral("Show %1’s contract").arg(m_facts.recipe.name)));
        setAccessibleDescription(expanded ? QStringLiteral("expanded")
                                          : QStringLiteral("collapsed"));
        update();
    }

    void setLast(bool last)
    {
        m_last = last;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_expanded) {
            QColor wash = Tokens::accent.resolve(this);
            wash.setAlphaF(0.06);
            // The wash covers the line's rectangle and not the contract, which has its own card.
            // It is painted on the row, behind the line's child widgets.
            painter.fillRect(m_line->geometry(), wash);
        }
        if (!m_last) {
            QColor line = Tokens::hairline.resolve(this);
            line.setAlphaF(0.7);
            // This uses the one-unit strip that the constructor reserves below the contract, so
            // the hairline never crosses content. The last row keeps the strip but leaves it
            // blank.
            painter.fillRect(QRect(0, height() - 1, width(), 1), line);
        }
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sees the paint event before the contract handles it, and its children paint
        // later, so the card ends up beneath the texts. The event is still passed on as unhandled.
        // The inset of 4.5 is a gap of 4 plus the half unit that keeps a one-unit outline crisp.
        if (watched == m_contract && event->type() == QEvent::Paint) {
            QPainter painter(m_contract);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
            painter.setBrush(Tokens::card.resolve(this));
            painter.drawRoundedRect(QRectF(m_contract->rect()).adjusted(4.5, 4.5, -4.5, -4.5), 12,
                                    12);
        }
        return QWidget::eventFilter(watched, event);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Only a left press on the line arms a click or a drag; a press inside the open contract
        // does neither.
        if (event->button() == Qt::LeftButton && m_line->geometry().contains(event->pos()))
            m_pressedAt = event->pos();
        QWidget::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (m_pressedAt
            && (event->pos() - *m_pressedAt).manhattanLength()
                >= QApplication::startDragDistance()) {
            // The press is forgotten before the drag starts, so a release that arrives afterwards
            // cannot also toggle the contract.
            m_pressedAt.reset();
            startDrag();
        }
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release position needs no check: a move as long as the drag distance would already
        // have cleared m_pressedAt.
        if (m_pressedAt && event->button() == Qt::LeftButton) {
            m_pressedAt.reset();
            m_view->toggleExpanded(m_facts.recipe.id);
        }
    }

private:
    void startDrag()
    {
        auto *data = new QMimeData;
        // The payload is the text form of the persona's drag value, built from the recipe id
        // alone.
        data->setText(TeamsHome::Drag::benchPersona(m_facts.recipe.id).text());
        auto *drag = new QDrag(this);
        // The drag takes ownership of the mime data here.
        drag->setMimeData(data);
        drag->setPixmap(dragPreview());
        // Neither this method nor mouseMoveEvent touches the row after this call. Keep it that
        // way, since the view can retire a row whenever setRows drops its persona.
        RowLifetime::runDrag(*drag, Qt::CopyAction | Qt::MoveAction);
    }

    // A capsule with the persona's face and name.
    QPixmap dragPreview()
    {
        QWidget capsule;
        // The capsule has no parent to inherit from, so it is given the row's palette to resolve
        // its colors with.
        capsule.setPalette(palette());
        auto *row = new QHBoxLayout(&capsule);
        row->setContentsMargins(6, 6, 10, 6);
        row->setSpacing(6);
        row->addWidget(new AgentAvatar(std::nullopt, m_facts.recipe.name, m_facts.recipe.colorHex,
                                       20, false, m_facts.recipe.avatar, &capsule));
        row->addWidget(new TWText(m_facts.recipe.name, benchBodyType, Tokens::ink, &capsule));
        capsule.setAttribute(Qt::WA_TranslucentBackground);
        capsule.adjustSize();
        // The pixmap is allocated in device pixels but painted in logical units: a capsule of 120
        // by 32 at ratio 2 gets 240 by 64 pixels.
        QPixmap pixmap(capsule.size() * devicePixelRatioF());
        pixmap.setDevicePixelRatio(devicePixelRatioF());
        pixmap.fill(Qt::transparent);
        {
            // The inner scope ends this painter before render opens its own on the same pixmap;
            // two active painters on one device are not allowed.
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Tokens::card.resolve(this));
            const QRectF shape(QPointF(0, 0), QSizeF(capsule.size()));
            painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
        }
        // DrawChildren without the window background leaves out the capsule's own rectangle, so
        // the rounded shape painted above stays visible around the avatar and name.
        capsule.render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
        return pixmap;
    }

    void refreshGrid()
    {
        clearLayout(*m_grid, ClearedWidgets::DeleteNow);
        int line = 0;
        for (const auto &[label, value] : BenchCompareView::contractRows(m_facts, m_library)) {
            auto *title = new TWText(label.toUpper(), TypeToken {9, QFont::Medium},
                                     Tokens::inkTertiary, m_contract);
            title->setTracking(0.6);
            // The same 96 as the grid's first column minimum, so values start at one edge whatever
            // the label.
            title->setFixedWidth(96);
            auto *text = new TWText(value, benchCaptionType, Tokens::inkSecondary, m_contract);
            text->setWordWrap(true);
            m_grid->addWidget(title, line, 0, Qt::AlignLeft | Qt::AlignTop);
            m_grid->addWidget(text, line, 1);
            ++line;
        }
    }

    // Also the row's parent, so it outlives the row.
    BenchCompareView *m_view;
    QString m_teamId;
    BenchRowFacts m_facts;
    QList<AgentRecipe> m_library;
    bool m_expanded = false;
    bool m_last = false;
    // Holds a value only between a left press on the line and the click or drag that the press
    // turns into.
    std::optional<QPoint> m_pressedAt;
    QWidget *m_line;
    AgentAvatar *m_avatar;
    TWText *m_name;
    TWText *m_role;
    TWText *m_does;
    TWText *m_bestAt;
    QWidget *m_modelCell;
    BenchModelChip *m_chip;
    TWText *m_readiness;
    BenchAddControl *m_add;
    BenchExpandButton *m_expand;
    QWidget *m_contract;
    TWText *m_instructions;
    QGridLayout *m_grid;
    QGraphicsOpacityEffect *m_opacity;
};

BenchCompareView::BenchCompareView(const QString &teamId, QWidget *parent)
    : QWidget(parent)
    , m_teamId(teamId)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The header comes first because nameParts and refreshHeader both use the sort buttons it
    // creates.
    buildHeader(layout);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(0);
    layout->addLayout(m_rowsLayout);
    nameParts();
    refreshHeader();
}

// Runs again when the team changes, since the team's slug is part of each name. Rows name
// themselves in setFacts.
void BenchCompareView::nameParts()
{
    const QString prefix = QStringLiteral("team.") + accessibilitySlug(m_teamId);
    setObjectName(prefix + QStringLiteral(".bench.compare"));
    m_nameSort->setObjectName(prefix + QStringLiteral(".bench.sort.name"));
    m_modelSort->setObjectName(prefix + QStringLiteral(".bench.sort.model"));
}

void BenchCompareView::setTeamId(const QString &teamId)
{
    if (teamId == m_teamId)
        return;
    m_teamId = teamId;
    nameParts();
    // A row and its add control keep the team id they were built with, so rows are replaced here
    // and not updated.
    for (BenchCompareRow *row : std::as_const(m_rowWidgets))
        RowLifetime::retire(row);
    m_rowWidgets.clear();
    // The copy and the clear are both needed: setRows returns early when the list equals m_rows,
    // and clearing m_rows without a copy would lose the facts. The sort key and the open id carry
    // over to the new team.
    const QList<BenchRowFacts> rows = m_rows;
    m_rows.clear();
    setRows(rows);
}

void BenchCompareView::buildHeader(QVBoxLayout *layout)
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(4, 4, 4, 6);
    row->setSpacing(12);
    const auto title = [header](const QString &text) {
        auto *label = new TWText(text.toUpper(), TypeToken {10, QFont::Medium}, Tokens::inkTertiary,
                                 header);
        label->setTracking(0.8);
        return label;
    };
    auto *name = new BenchSortButton(QStringLiteral("Persona"), header);
    auto *nameCell = new QWidget(header);
    nameCell->setFixedWidth(180);
    auto *nameRow = new QHBoxLayout(nameCell);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->addWidget(name);
    nameRow->addStretch();
    row->addWidget(nameCell);
    for (const QString &text : {QStringLiteral("Does"), QStringLiteral("Best at")}) {
        TWText *cell = title(text);
        benchShareWidth(cell);
        row->addWidget(cell, 1);
        // The first pass fills m_headerDoes and the second m_headerBestAt, which relies on
        // m_headerDoes being null on entry.
        if (!m_headerDoes)
            m_headerDoes = cell;
        else
            m_headerBestAt = cell;
    }
    auto *model = new BenchSortButton(QStringLiteral("Model"), header);
    auto *modelCell = new QWidget(header);
    modelCell->setFixedWidth(150);
    m_headerModel = modelCell;
    auto *modelRow = new QHBoxLayout(modelCell);
    modelRow->setContentsMargins(0, 0, 0, 0);
    modelRow->addWidget(model);
    modelRow->addStretch();
    row->addWidget(modelCell);
    // Over the add control and the chevron; a spacer gets no layout spacing of its own.
    row->addSpacing(12 + 56);
    layout->addWidget(header);
    layout->addWidget(new BenchHeaderRule(this));
    m_nameSort = name;
    m_modelSort = model;
    connect(name, &QToolButton::clicked, this,
            [this] { toggleSort(BenchGrouping::CompareSort::Name); });
    connect(model, &QToolButton::clicked, this,
            [this] { toggleSort(BenchGrouping::CompareSort::Model); });
}

void BenchCompareView::refreshHeader()
{
    // The casts hold because buildHeader stores nothing but BenchSortButton objects in these two
    // members, and that class is local to this file.
    static_cast<BenchSortButton *>(m_nameSort)
        ->setActive(m_sort == BenchGrouping::CompareSort::Name);
    static_cast<BenchSortButton *>(m_modelSort)
        ->setActive(m_sort == BenchGrouping::CompareSort::Model);
}

// Builds the contract's label and value pairs from the facts and library alone, without touching
// any widget. The model, fallback and provider describe the recipe as it runs here, while the
// siblings are looked up from the recipe as it was written.
QList<BenchCompareView::ContractRow>
BenchCompareView::contractRows(const BenchRowFacts &facts, const QList<AgentRecipe> &library)
{
    const AgentRecipe p = facts.runsHere();
    QList<ContractRow> rows;
    QString model = p.model.prefers;
    // An empty effort adds nothing, so the value is either "x" or, with an effort of high, "x ·
    // effort high".
    if (!p.reasoningEffort.isEmpty())
        model += QStringLiteral(" · effort ") + p.reasoningEffort;
    rows.append({QStringLiteral("Model"), model});
    // Both names go into a single arg call, which replaces the two markers in one pass, so a
    // percent sign inside a model id is not taken for a marker.
    rows.append({QStringLiteral("Falls back to"),
                 QStringLiteral("%1, when %2 isn’t offered on this computer — shown, never silent")
                     .arg(p.model.degradesTo, p.model.prefers)});
    // The readiness text continues the phrase after the client's name, hence the lowered first
    // letter.
    rows.append({QStringLiteral("Provider"),
                 clientDisplayName(p.effectiveKind()) + QStringLiteral(" · ")
                     + benchFirstLowered(facts.readinessLine().text)});
    QStringList siblings;
    for (const AgentRecipe &other : BenchGrouping::alternatives(facts.recipe, library))
        siblings.append(other.name + QStringLiteral(" (")
                        + BenchGrouping::toolLabel(other.effectiveKind()) + QLatin1Char(')'));
    // With no siblings the entry is left out, which gives four rows in place of five.
    if (!siblings.isEmpty())
        rows.append({QStringLiteral("Also on"), siblings.join(QStringLiteral(" · "))});
    rows.append({QStringLiteral("Used before"),
                 facts.usedBefore != 0 ? QStringLiteral("on %1 of your teams").arg(facts.usedBefore)
                                       : QStringLiteral("never on your teams")});
    return rows;
}

// Goes from rows A, B to B, C by updating B, creating C and retiring A, so B's widget lives on.
// Recipe ids must be unique in the list, because m_rowWidgets holds one widget per id.
void BenchCompareView::setRows(const QList<BenchRowFacts> &rows)
{
    if (rows == m_rows)
        return;
    m_rows = rows;
    QSet<QString> present;
    for (const BenchRowFacts &facts : rows) {
        present.insert(facts.recipe.id);
        if (BenchCompareRow *row = m_rowWidgets.value(facts.recipe.id)) {
            row->setFacts(facts);
            continue;
        }
        auto *row = new BenchCompareRow(this, m_teamId, facts);
        // Only a new row needs the library and columns here; existing rows were told by setLibrary
        // and applyColumns.
        row->setLibrary(m_library);
        row->showColumns(m_columns);
        m_rowWidgets.insert(facts.recipe.id, row);
    }
    for (auto it = m_rowWidgets.begin(); it != m_rowWidgets.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        // The widget is retired while the iterator still points at it; erase then returns the next
        // entry, so the loop must not advance again.
        RowLifetime::retire(it.value());
        it = m_rowWidgets.erase(it);
    }
    refresh();
}

void BenchCompareView::setLibrary(const QList<AgentRecipe> &library)
{
    if (library == m_library)
        return;
    // Stored for rows created later, then passed to the present ones. The order does not depend on
    // it, so no refresh follows.
    m_library = library;
    for (BenchCompareRow *row : std::as_const(m_rowWidgets))
        row->setLibrary(library);
}

void BenchCompareView::toggleSort(BenchGrouping::CompareSort key)
{
    // A second click on the active key turns sorting off, and a click on the other key switches
    // straight to it: Name, Name gives None, while Name, Model gives Model.
    m_sort = m_sort == key ? BenchGrouping::CompareSort::None : key;
    refreshHeader();
    refresh();
}

void BenchCompareView::toggleExpanded(const QString &personaId)
{
    // One optional id holds the open state, so opening a persona closes the previous one when
    // refresh runs. The id stays set if its row disappears, and the row opens again if the persona
    // returns.
    if (m_expanded == personaId)
        m_expanded.reset();
    else
        m_expanded = personaId;
    refresh();
}

QStringList BenchCompareView::shownOrder() const
{
    QStringList order;
    // Sorts into a separate result, so m_rows keeps the order it was given and is there to return
    // to when sorting is off.
    for (const BenchRowFacts &facts : BenchGrouping::sorted(m_rows, m_sort))
        order.append(facts.recipe.id);
    return order;
}

QWidget *BenchCompareView::rowWidget(const QString &personaId) const
{
    // Null for an id that has no row.
    return m_rowWidgets.value(personaId);
}

QAbstractButton *BenchCompareView::sortButton(BenchGrouping::CompareSort key) const
{
    // Any key but Model, None included, gives the name button.
    return key == BenchGrouping::CompareSort::Model ? m_modelSort : m_nameSort;
}

BenchCompareView::Columns BenchCompareView::columnsFor(int width)
{
    // A row's margins, the persona, the add control and the chevron, and the spacing before each
    // further column.
    constexpr int core = 8 + 180 + 12 + 56 + 12 + 18;
    constexpr int spacing = 12;
    Columns columns;
    // The core adds up to 286, so with T for textColumnWidth all columns need 472 + 2T. Below that
    // "Best at" goes, leaving 460 + T; below that the model goes, leaving 298 + T; below that
    // "Does" goes as well. Each step lowers the need before the next test, so columns vanish in
    // this order and the persona and controls always stay.
    int needs = core + 3 * spacing + 2 * textColumnWidth + 150;
    if (width < needs) {
        columns.bestAt = false;
        needs -= spacing + textColumnWidth;
    }
    if (width < needs) {
        columns.model = false;
        needs -= spacing + 150;
    }
    if (width < needs)
        columns.does = false;
    return columns;
}

void BenchCompareView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const Columns columns = columnsFor(width());
    // Most resize steps cross no threshold, and returning here spares them a pass over all rows.
    if (columns == m_columns)
        return;
    m_columns = columns;
    applyColumns();
}

void BenchCompareView::applyColumns()
{
    // Header cells and row cells hide together, or the remaining columns would no longer line up.
    m_headerDoes->setVisible(m_columns.does);
    m_headerBestAt->setVisible(m_columns.bestAt);
    m_headerModel->setVisible(m_columns.model);
    for (BenchCompareRow *row : std::as_const(m_rowWidgets))
        row->showColumns(m_columns);
}

void BenchCompareView::refresh()
{
    // Each id in the order has a widget, since setRows creates the missing ones before it calls
    // this.
    const QStringList order = shownOrder();
    for (int i = 0; i < order.size(); ++i) {
        BenchCompareRow *row = m_rowWidgets.value(order.at(i));
        // Taking a widget out of the layout neither deletes it nor changes its parent, and does
        // nothing for a new row. After pass i the first i + 1 places are final: turning A, B, C
        // into C, A, B moves C to the front, and the later passes leave the rest as they are.
        m_rowsLayout->removeWidget(row);
        m_rowsLayout->insertWidget(i, row);
        row->setExpanded(m_expanded == order.at(i));
        row->setLast(i == order.size() - 1);
        // A child created after its parent became visible stays hidden until it is shown
        // explicitly.
        row->show();
    }
}
