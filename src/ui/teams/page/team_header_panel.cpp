/*
 * Draws the hand-painted buttons of the team page and lays out the side column that uses them. The
 * panel holds no team state of its own: refresh() reads the controller and writes the result into
 * widgets that were built once, and only the setup buttons come and go. Clicks go back to the
 * controller, whose state then shows up at the next refresh(). The panel does not listen to the
 * controller's changed() signal itself, so its owner has to call refresh() after a change. A
 * button's appearance is a plain Look value, and colours are resolved from their tokens at paint
 * time.
 */
#include "ui/teams/page/team_header_panel.h"

#include "agents/adapters/agent_client_texts.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/attention_cues.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/tokens.h"
#include "ui/teams/page/team_page_controller.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Shared by sizeHint(), minimumSizeHint() and paintEvent(); measuring and drawing must use the
// same two numbers or labels are cut or sit off centre.
constexpr int symbolSide = 14;
constexpr int symbolGap = 6;
// The destructive side button's fixed colour.
const QColor destructiveRed(0xFF, 0x6B, 0x6B);

} // namespace

// The tokens are stored as pointers and not as colours, so paintEvent() resolves them for the
// widget on each paint. The inkOnDark pointer also has a meaning there: it selects the branch that
// darkens the fill instead of changing the label.
TeamPageButton::Look TeamPageButton::primaryLook()
{
    TeamPageButton::Look look;
    look.foreground = &Tokens::inkOnDark;
    look.fill = &Tokens::accent;
    look.padding = {12, 9, 12, 9};
    return look;
}

// The destructive variant keeps the same fill and stroke and only sets fixedForeground, which wins
// over inkSecondary when painting.
TeamPageButton::Look TeamPageButton::sideLook(bool destructive)
{
    TeamPageButton::Look look;
    look.foreground = &Tokens::inkSecondary;
    look.fill = &Tokens::card;
    look.stroke = &Tokens::hairline;
    look.leading = true;
    look.padding = {12, 8, 12, 8};
    if (destructive)
        look.fixedForeground = destructiveRed;
    return look;
}

TeamPageButton::TeamPageButton(const QString &title, const QString &symbol, Look look,
                               QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_look(look)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
}

void TeamPageButton::setContent(const QString &title, const QString &symbol)
{
    // refresh() calls this with the same values again and again; leaving early avoids a new layout
    // pass and a repaint each time.
    if (title == text() && symbol == m_symbol)
        return;
    setText(title);
    setAccessibleName(title);
    m_symbol = symbol;
    // sizeHint() depends on the title, so the layout has to be told to ask again; update() alone
    // would only repaint at the old size.
    updateGeometry();
    update();
}

void TeamPageButton::setLook(const Look &look)
{
    m_look = look;
    updateGeometry();
    update();
}

QFont TeamPageButton::labelFont() const
{
    QFont font = this->font();
    font.setPixelSize(m_look.fontSize);
    font.setWeight(m_look.semibold ? QFont::DemiBold : QFont::Normal);
    return font;
}

// Room for the symbol is counted even when the name has no icon. With padding 12, 9, 12, 9, a
// title 80 px wide and a font 16 px high, this gives 12 + 14 + 6 + 80 + 12 = 124 by 9 + 16 + 9 =
// 34.
QSize TeamPageButton::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    const int width = m_look.padding.left() + symbolSide + symbolGap
        + metrics.horizontalAdvance(text()) + m_look.padding.right();
    const int height
        = m_look.padding.top() + std::max(metrics.height(), symbolSide) + m_look.padding.bottom();
    return {width, height};
}

QSize TeamPageButton::minimumSizeHint() const
{
    // Leaves the title out, so a narrow column can squeeze the button down to its symbol (12 + 14
    // + 12 = 38 px with the default padding) while paintEvent() elides the text. The height is
    // never squeezed.
    return {m_look.padding.left() + symbolSide + m_look.padding.right(), sizeHint().height()};
}

void TeamPageButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards on each side keeps a 1 px stroke, which is centred on its path, inside
    // the widget's rectangle.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The fixed colour comes first, then the look's token, then the plain ink for a look that
    // names neither.
    QColor foreground = m_look.fixedForeground
        ? *m_look.fixedForeground
        : (m_look.foreground ? m_look.foreground->resolve(this) : Tokens::ink.resolve(this));
    // Hover lightening comes before the contrast step below, so the contrast is worked out for the
    // colour that is really shown.
    if (underMouse() && isEnabled())
        foreground = foreground.lighter(110);
    if (m_look.fill) {
        QColor fill = m_look.fill->resolve(this);
        // The label reads 4.5:1 on a solid fill, hovered too: the on-dark label darkens its tinted
        // fill, as on the kit's filled buttons; any other label is itself moved off its ground.
        if (m_look.fillOpacity >= 1 && fill.alpha() == 255) {
            // The token is recognised by its address, not by its colour value. A translucent fill
            // never gets here, because what shows through it is not known to this widget.
            if (!m_look.fixedForeground && m_look.foreground == &Tokens::inkOnDark)
                fill = readableOn(fill, foreground, 4.5);
            else
                foreground = readableOn(foreground, fill, 4.5);
        }
        // Multiplied and not assigned, so a token with its own transparency keeps it: alpha 0.5 at
        // opacity 0.5 ends at 0.25.
        fill.setAlphaF(fill.alphaF() * m_look.fillOpacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(shape, 12, 12);
    }
    if (m_look.stroke) {
        QPen pen(m_look.stroke->resolve(this), 1);
        // Dash lengths count in pen widths; with the 1 px pen this means 5 px drawn and 4 px left
        // open.
        if (m_look.dashed)
            pen.setDashPattern({5, 4});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(shape, 12, 12);
    }
    // Dimming is the last colour step, after the contrast adjustment, and affects both the symbol
    // and the title.
    if (!isEnabled())
        foreground.setAlphaF(foreground.alphaF() * 0.6);
    const QFont font = labelFont();
    const QFontMetrics metrics(font);
    const QRect inner = rect().marginsRemoved(m_look.padding);
    // Kept as 0 or 1 so it can be multiplied into the widths: without a known icon the title
    // starts at the left edge of the content, with no gap held open.
    const int hasSymbol = hasKitIcon(m_symbol) ? 1 : 0;
    // Capped at the inner width so that a long title starts at the left padding instead of left of
    // it. Centred example: a 228 px button has 204 px inside, a symbol with a 60 px title takes
    // 80, so the content starts (204 - 80) / 2 = 62 px in.
    const int contentWidth = std::min(
        inner.width(), hasSymbol * (symbolSide + symbolGap) + metrics.horizontalAdvance(text()));
    const int left
        = m_look.leading ? inner.left() : inner.left() + (inner.width() - contentWidth) / 2;
    if (hasSymbol)
        paintKitIcon(
            painter,
            QRectF(left, inner.center().y() - symbolSide / 2.0 + 0.5, symbolSide, symbolSide),
            m_symbol, foreground);
    const int textLeft = left + hasSymbol * (symbolSide + symbolGap);
    painter.setFont(font);
    painter.setPen(foreground);
    // QRect::right() is left + width - 1, hence the + 1 to reach the full inner width.
    const QRect textRect(textLeft, inner.top(), inner.right() - textLeft + 1, inner.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text(), Qt::ElideRight, textRect.width()));
}

// Builds the fixed widgets from top to bottom in the order they appear. The object names take
// their slug from the team id as it is now and are not renewed by refresh(). The texts, looks and
// visibility that depend on the team are left to refresh(), which has to run last because it
// touches nearly every widget made here.
TeamHeaderPanel::TeamHeaderPanel(TeamPageController &page, TWDialogCenter &dialogs, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
    , m_stack(new QVBoxLayout(this))
    , m_deleteDialog(new TWDialogRequester(dialogs, this))
{
    setObjectName(QStringLiteral("team.panel"));
    setFixedWidth(260);
    m_stack->setContentsMargins(16, 16, 16, 16);
    m_stack->setSpacing(12);
    const QString slug = accessibilitySlug(m_page.teamId());
    const QString prefix = QStringLiteral("team.") + slug;

    auto *about = new TWText(QStringLiteral("ABOUT"), Tokens::typeBadge, Tokens::inkTertiary);
    QFont aboutFont = about->font();
    aboutFont.setFamily(QStringLiteral("monospace"));
    aboutFont.setStyleHint(QFont::Monospace);
    aboutFont.setWeight(QFont::Normal);
    about->setFont(aboutFont);
    about->setTracking(1.2);
    m_stack->addWidget(about);
    m_explanation = new TWText(QString(), Tokens::typeCallout, Tokens::inkSecondary);
    m_explanation->setWordWrap(true);
    m_explanation->setObjectName(prefix + QStringLiteral(".explanation"));
    m_stack->addWidget(m_explanation);
    m_stack->addWidget(new TWDivider(Qt::Horizontal));

    m_working = new TeamPageButton(QStringLiteral("Use team"), QStringLiteral("bookmark"),
                                   TeamPageButton::primaryLook());
    m_working->setObjectName(prefix + QStringLiteral(".useTeam"));
    m_stack->addWidget(m_working);
    m_deploy = new TeamPageButton(QStringLiteral("Deploy"), QStringLiteral("paperplane.fill"),
                                  TeamPageButton::primaryLook());
    m_deploy->setObjectName(prefix + QStringLiteral(".deploy"));
    m_deployCue = new AttentionCueTarget(m_deploy, QStringLiteral("team-deploy"),
                                         AttentionCue::Edge::Leading, false);
    m_stack->addWidget(m_deploy);

    m_blockText = new TWText(QString(), TypeToken {10, QFont::Normal}, Tokens::warning);
    m_blockText->setWordWrap(true);
    m_blockText->setObjectName(prefix + QStringLiteral(".deployBlock"));
    m_stack->addWidget(m_blockText);
    // An empty layout that holds the place between the block text and the readiness line. Setup
    // buttons are made later, in refresh(); added to m_stack directly they would land below the
    // stretch.
    m_setupBox = new QVBoxLayout;
    m_setupBox->setContentsMargins(0, 0, 0, 0);
    m_setupBox->setSpacing(12);
    m_stack->addLayout(m_setupBox);

    // One widget around the symbol and the text, so a single setVisible() hides both.
    m_readiness = new QWidget;
    auto *readinessRow = new QHBoxLayout(m_readiness);
    readinessRow->setContentsMargins(0, 0, 0, 0);
    readinessRow->setSpacing(4);
    auto *check = new TWSymbolView(QStringLiteral("checkmark.circle"), 11);
    check->setColor(Tokens::success);
    readinessRow->addWidget(check, 0, Qt::AlignVCenter);
    auto *everyone = new TWText(QStringLiteral("Everyone here can run on this computer."),
                                TypeToken {11, QFont::Normal}, Tokens::success);
    everyone->setWordWrap(true);
    readinessRow->addWidget(everyone, 1);
    m_readiness->setObjectName(prefix + QStringLiteral(".readiness"));
    m_stack->addWidget(m_readiness);

    m_rename = new TeamPageButton(QStringLiteral("Rename"), QStringLiteral("pencil"),
                                  TeamPageButton::sideLook(false));
    m_rename->setObjectName(prefix + QStringLiteral(".rename"));
    m_stack->addWidget(m_rename);
    m_duplicate
        = new TeamPageButton(QStringLiteral("Duplicate"), QStringLiteral("plus.square.on.square"),
                             TeamPageButton::sideLook(false));
    m_stack->addWidget(m_duplicate);
    m_delete = new TeamPageButton(QStringLiteral("Delete team"), QStringLiteral("trash"),
                                  TeamPageButton::sideLook(true));
    m_delete->setObjectName(prefix + QStringLiteral(".delete"));
    m_stack->addWidget(m_delete);
    m_stack->addStretch(1);

    // Deploy alone goes through the panel first, since it may have to ask for a room; the other
    // buttons call the controller directly.
    connect(m_working, &QAbstractButton::clicked, &m_page, &TeamPageController::makeWorkingTeam);
    connect(m_deploy, &QAbstractButton::clicked, this, &TeamHeaderPanel::chooseWhereToDeploy);
    connect(m_rename, &QAbstractButton::clicked, &m_page, &TeamPageController::beginRename);
    connect(m_duplicate, &QAbstractButton::clicked, &m_page, &TeamPageController::duplicate);
    connect(m_delete, &QAbstractButton::clicked, &m_page, &TeamPageController::beginDelete);
    // The kit ending the dialog (answered or cancelled) is the end of the wish to delete.
    connect(m_deleteDialog, &TWDialogRequester::specChanged, this, [this] {
        // A change to a present spec means the dialog is still wanted. Clearing the flag makes
        // deleteSpec() return nothing, so the next refresh() does not put the dialog back. The
        // setter ignores an unchanged value, which keeps refresh() and this handler from calling
        // each other endlessly.
        if (!m_deleteDialog->spec())
            m_page.setConfirmingDelete(false);
    });
    refresh();
}

// Only NeedsInstall gets the install wording; every other case handed in reads as a sign-in.
QPair<QString, QString> TeamHeaderPanel::setupLabel(const PersonaReadiness::Blocker &blocker)
{
    if (blocker.availability.kase == PersonaAvailability::Case::NeedsInstall)
        return {QStringLiteral("Install ") + clientDisplayName(blocker.kind),
                QStringLiteral("arrow.down.circle")};
    return {QStringLiteral("Sign in to ") + clientDisplayName(blocker.kind),
            QStringLiteral("person.badge.key")};
}

// Can be called at any time and any number of times: each value is set outright from the
// controller, in both directions, so nothing is left over from the state before.
void TeamHeaderPanel::refresh()
{
    m_explanation->setText(m_page.deployExplanation());
    const bool deployed = m_page.deployedCopy().has_value();
    const bool working = m_page.isWorking();
    // A team that was never deployed cannot be picked as the working one from here, so the button
    // is hidden and not merely disabled.
    m_working->setVisible(deployed);
    if (working) {
        m_working->setContent(QStringLiteral("In use"), QStringLiteral("checkmark.circle.fill"));
        // Text and fill share one colour; at 0.15 opacity the fill becomes a tint, and
        // paintEvent() skips its contrast step for it.
        TeamPageButton::Look look = TeamPageButton::primaryLook();
        look.foreground = &Tokens::success;
        look.fill = &Tokens::success;
        look.fillOpacity = 0.15;
        m_working->setLook(look);
    } else {
        m_working->setContent(QStringLiteral("Use team"), QStringLiteral("bookmark"));
        m_working->setLook(TeamPageButton::primaryLook());
    }
    m_working->setEnabled(!working);
    m_working->setToolTip(
        working ? QStringLiteral("This is the working team.")
                : QStringLiteral("Make this the working team in the Lobby and every room"));

    const std::optional<QString> block = m_page.deployBlock();
    m_deploy->setContent(deployed ? QStringLiteral("Deploy again") : QStringLiteral("Deploy"),
                         QStringLiteral("paperplane.fill"));
    TeamPageButton::Look deployLook = TeamPageButton::primaryLook();
    // The accent look is kept for a first deploy that can go ahead. A block wins over an existing
    // deployment: a blocked team gets the faint label, a deployed and unblocked one the normal ink
    // on the raised card.
    if (block || deployed) {
        deployLook.foreground = block ? &Tokens::inkTertiary : &Tokens::ink;
        deployLook.fill = &Tokens::cardRaised;
        deployLook.stroke = &Tokens::hairline;
    }
    m_deploy->setLook(deployLook);
    m_deploy->setEnabled(!block);
    m_deploy->setToolTip(
        plainToolTip(block.value_or(QStringLiteral("Launch this team on this computer"))));
    m_deployCue->setWanted(m_page.wantsDeployCue());

    m_blockText->setVisible(block.has_value());
    m_blockText->setText(block.value_or(QString()));
    // Without a block notice the list is empty, so setup buttons are shown only together with the
    // text that explains them.
    const QList<PersonaReadiness::Blocker> blockers
        = block ? m_page.blockers() : QList<PersonaReadiness::Blocker> {};
    // Stored before the buttons are matched to it, because their click handlers look up the tool
    // in this list by position.
    m_shownBlockers = blockers;
    while (m_setupButtons.size() > blockers.size())
        delete m_setupButtons.takeLast();
    // Buttons are reused, and the list grows and shrinks only at its end, so the captured index
    // stays equal to the button's position. Going from 3 blockers to 1 deletes the last two; going
    // back to 2 makes a new one with index 1.
    while (m_setupButtons.size() < blockers.size()) {
        const qsizetype index = m_setupButtons.size();
        auto *button = new TeamPageButton(QString(), QString(), TeamPageButton::sideLook(false));
        connect(button, &QAbstractButton::clicked, this, [this, index] {
            // The tool is looked up at the click and not captured, since the same button may stand
            // for another tool after a refresh().
            if (index < m_shownBlockers.size())
                m_page.setSettingUpCLI(m_shownBlockers.at(index).kind);
        });
        m_setupBox->addWidget(button);
        m_setupButtons.append(button);
    }
    for (qsizetype i = 0; i < blockers.size(); ++i) {
        const auto [title, symbol] = setupLabel(blockers.at(i));
        m_setupButtons.at(i)->setContent(title, symbol);
    }
    // A team with no resolved personas has no block either, but then there is nobody the line
    // could speak for.
    m_readiness->setVisible(!block && !m_page.teamPersonas().isEmpty());
    m_deleteDialog->setSpec(m_page.deleteSpec());
}

void TeamHeaderPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
    painter.setBrush(Tokens::surface.resolve(this));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

void TeamHeaderPanel::chooseWhereToDeploy()
{
    const QList<TeamPageController::DeployRoom> rooms = m_page.deployRooms();
    // Empty when a room is already pending or when each live room has its team; there is nothing
    // to choose, so the deploy starts at once.
    if (rooms.isEmpty()) {
        m_page.deploy();
        return;
    }
    // Rooms without a team of their own are offered as where the team goes.
    auto *menu = new QMenu(this);
    menu->setObjectName(m_deploy->objectName() + QStringLiteral("Menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu stays open while the event loop runs on, so the controller may be destroyed before
    // an entry is chosen; the entry then does nothing.
    QPointer<TeamPageController> page = &m_page;
    for (const TeamPageController::DeployRoom &room : rooms) {
        QAction *into
            = menu->addAction(QStringLiteral("Deploy into \u201c%1\u201d").arg(room.title));
        into->setObjectName(QStringLiteral("team.deployInto.") + accessibilitySlug(room.id));
        // Copied because the rooms list is gone by the time the action fires.
        const QString id = room.id;
        connect(into, &QAction::triggered, this, [page, id] {
            if (page)
                page->deploy(id);
        });
    }
    menu->addSeparator();
    QAction *alone = menu->addAction(QStringLiteral("Deploy without a room"));
    alone->setObjectName(QStringLiteral("team.deployAlone"));
    connect(alone, &QAction::triggered, this, [page] {
        if (page)
            page->deploy();
    });
    // Popped up, not run: a menu's own loop would hold up everything else.
    RowLifetime::popupMenu(menu, m_deploy->mapToGlobal(QPoint(0, m_deploy->height())), m_deploy);
}
