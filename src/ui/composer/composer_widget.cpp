/*
 * Lays out the message composer and keeps it in step with its view model. Edits, key steps and
 * clicks go to the model, and its changed signal brings them back through refresh, which updates
 * the input, the suggestion card, the chips, the attachment strip and the buttons. The rebuild
 * methods remember what they last showed and leave their widgets alone while that is the same, so
 * refresh can run on each keystroke. A one-second timer re-reads what moves without a model
 * change, and runs only while agents are mentioned or working. File choosing and recipe editing go
 * out through the services and report back to the model.
 */
#include "composer_widget.h"

#include "agents/terminal/stop_texts.h"
#include "ui/composer/composer_chips.h"
#include "ui/composer/composer_text_edit.h"
#include "ui/composer/ports/recipe_editor_sheet_opening.h"
#include "ui/kit/attention_cues.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A field the person types text into.
bool takesTyping(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    // QPlainTextEdit does not derive from QTextEdit, so it needs a cast of its own. A null widget
    // fails all three casts and gives false.
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    return false;
}

// Seconds between re-reads of who is working while the stop button could show.
constexpr int workingRefreshMs = 1000;

// Makes a strip without a frame or visible scroll bars and hands its inner row back through `row`,
// so the caller can add chips to it. The content widget belongs to the scroll area once setWidget
// has taken it, and the row belongs to the content. The strip starts hidden until a rebuild finds
// something to show.
QScrollArea *sidewaysScroll(QWidget *parent, QHBoxLayout *&row)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    scroll->setWidget(content);
    scroll->hide();
    return scroll;
}

// The row is as tall as its tallest chip.
void fitScrollHeight(QScrollArea *scroll, QHBoxLayout *row)
{
    // Chips of 24 and 30 px give a strip of 30; an empty row gives 0. This has to run again after
    // each rebuild, since the fixed height does not follow the chips by itself.
    int height = 0;
    for (int i = 0; i < row->count(); ++i)
        if (QWidget *chip = row->itemAt(i)->widget())
            height = std::max(height, chip->sizeHint().height());
    scroll->setFixedHeight(height);
}

// Builds a text that changes whenever a listed agent, their order or a live state changes, so that
// callers can compare it with the last one instead of rebuilding widgets. A detail to be shown for
// an agent must be part of this text, or a change to it alone leaves the old row or chip standing.
// A missing optional counts the same as an empty one.
QString agentsKey(const QList<DiscussionAgent> &agents,
                  const Hook<AgentLiveState(const DiscussionAgent &)> &state)
{
    QStringList parts;
    for (const DiscussionAgent &agent : agents)
        parts << agent.agentId << agent.displayName << agent.effectiveStatus.value_or(QString())
              << agent.lastSeenAt.value_or(QString()) << agent.avatarColor.value_or(QString())
              << QString::number(int(state(agent)));
    // The separator keeps neighbouring fields apart: without it "ab" and "c" would read the same
    // as "a" and "bc".
    return parts.join(u'\x1f');
}

} // namespace

ComposerSymbolButton::ComposerSymbolButton(const QString &symbol, int side,
                                           const DynamicColor &color, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_side(side)
    , m_color(color)
{
    // Clicking the button leaves the keyboard focus where it was, so the person can go on typing
    // after attaching or sending.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void ComposerSymbolButton::setColor(const DynamicColor &color)
{
    // refreshButtons sets the colour on every clock tick, so an equal one must not cause a
    // repaint.
    if (color.dark == m_color.dark && color.light == m_color.light)
        return;
    m_color = color;
    update();
}

QSize ComposerSymbolButton::sizeHint() const
{
    return {m_side, m_side};
}

void ComposerSymbolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    else if (isDown())
        painter.setOpacity(0.7);
    paintKitIcon(painter, QRectF(rect()), m_symbol, m_color.resolve(this));
}

ComposerFrame::ComposerFrame(const DynamicColor &border, std::optional<DynamicColor> fill,
                             qreal radius, QWidget *parent)
    : QFrame(parent)
    , m_border(border)
    , m_fill(std::move(fill))
    , m_radius(radius)
{ }

void ComposerFrame::setBorder(const DynamicColor &border)
{
    m_border = border;
    update();
}

void ComposerFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so that the 1 px outline falls inside the widget and is not
    // clipped. A frame 40 px high gives a box of 39, and a negative radius then rounds it by 19.5,
    // into a pill.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = m_radius < 0 ? box.height() / 2 : m_radius;
    painter.setPen(QPen(m_border.resolve(this), 1));
    painter.setBrush(m_fill ? QBrush(m_fill->resolve(this)) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(box, radius, radius);
}

// Builds all child widgets first, then connects them, and calls refresh last, because refresh
// touches nearly every one of them. The model is held by reference and used by the slots and hooks
// set here, so it has to outlive this widget.
ComposerWidget::ComposerWidget(ComposerViewModel &model, Services services, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("composer"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_card = new ComposerFrame(Tokens::hairline, Tokens::surface, 12, this);
    m_card->setObjectName(QStringLiteral("composer.suggestions"));
    m_cardRows = new QVBoxLayout(m_card);
    m_cardRows->setContentsMargins(4, 4, 4, 4);
    m_cardRows->setSpacing(0);
    m_card->hide();
    column->addWidget(m_card);

    m_chipsScroll = sidewaysScroll(this, m_chips);
    m_chipsScroll->setObjectName(QStringLiteral("composer.chips"));
    column->addWidget(m_chipsScroll);
    m_stripScroll = sidewaysScroll(this, m_strip);
    m_stripScroll->setObjectName(QStringLiteral("composer.attachments"));
    column->addWidget(m_stripScroll);

    auto *inputRow = new QHBoxLayout;
    inputRow->setSpacing(8);
    inputRow->setContentsMargins(0, 0, 0, 0);
    column->addLayout(inputRow);

    m_attach
        = new ComposerSymbolButton(QStringLiteral("paperclip"), 18, Tokens::inkSecondary, this);
    m_attach->setObjectName(QStringLiteral("composer.attach"));
    m_attach->setAccessibleName(QStringLiteral("Attach files"));
    connect(m_attach, &QAbstractButton::clicked, this, &ComposerWidget::chooseFiles);
    inputRow->addWidget(m_attach, 0, Qt::AlignBottom);
    m_attachCue = new AttentionCueTarget(m_attach, QStringLiteral("composer-attach"),
                                         AttentionCue::Edge::Top, false);

    m_textBox = new ComposerFrame(Tokens::hairline, Tokens::surface, 12, this);
    m_textBox->setObjectName(QStringLiteral("composer.textBox"));
    auto *boxLayout = new QVBoxLayout(m_textBox);
    boxLayout->setContentsMargins(12, 12, 12, 12);
    m_input = new ComposerTextEdit(m_textBox);
    FocusRing::ringAround(m_input, m_textBox);
    m_input->setFixedHeight(int(m_inputHeight));
    boxLayout->addWidget(m_input);
    m_placeholder = new TWText(ComposerViewModel::placeholder, Tokens::typeBody,
                               Tokens::inkTertiary, m_textBox);
    m_placeholder->setObjectName(QStringLiteral("composer.placeholder"));
    // The placeholder lies over the input, so clicks on it must fall through to the text field
    // beneath. Its offset of 12 px equals the box's margins, which puts it where the first typed
    // line begins.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder->move(12, 12);
    m_placeholder->adjustSize();
    // No layout manages the placeholder, so eventFilter watches the box's size and fits the text
    // to it.
    m_textBox->installEventFilter(this);
    inputRow->addWidget(m_textBox, 1, Qt::AlignBottom);
    m_firstMessageCue = new AttentionCueTarget(m_textBox, QStringLiteral("composer-firstMessage"),
                                               AttentionCue::Edge::Top, false);

    m_sendColumn = new QWidget(this);
    auto *sendLayout = new QVBoxLayout(m_sendColumn);
    sendLayout->setContentsMargins(0, 0, 0, 0);
    sendLayout->setSpacing(8);
    m_stop = new ComposerSymbolButton(QStringLiteral("stop.circle.fill"), 22, Tokens::ink,
                                      m_sendColumn);
    m_stop->setObjectName(QStringLiteral("composer.stop"));
    m_stop->hide();
    connect(m_stop, &QAbstractButton::clicked, this, [this] { m_model.stopWork(); });
    sendLayout->addWidget(m_stop, 0, Qt::AlignRight);
    sendLayout->addStretch(1);
    m_sendStack = new QStackedWidget(m_sendColumn);
    m_sendStack->setFixedSize(22, 22);
    m_send = new ComposerSymbolButton(QStringLiteral("arrow.up.circle.fill"), 22, Tokens::accent,
                                      m_sendStack);
    m_send->setObjectName(QStringLiteral("composer.send"));
    m_send->setAccessibleName(QStringLiteral("Send message"));
    connect(m_send, &QAbstractButton::clicked, this, [this] { m_model.send(); });
    m_sendStack->addWidget(m_send);
    auto *loader = new TWLoader(TWLoader::Scale::Inline, std::nullopt, std::nullopt, m_sendStack);
    loader->setObjectName(QStringLiteral("composer.sending"));
    m_sendStack->addWidget(loader);
    // Wide enough for either page, so switching between the send button and the spinner does not
    // shift the text box.
    m_sendStack->setFixedSize(std::max(22, loader->sizeHint().width()), 22);
    sendLayout->addWidget(m_sendStack, 0, Qt::AlignRight);
    inputRow->addWidget(m_sendColumn, 0, Qt::AlignBottom);

    // Return and the number pad's Enter are different keys in Qt, so each needs its own shortcut.
    // The input ignores both combinations, which lets them arrive here.
    for (const QKeySequence &keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // While a message is being sent the stack shows the spinner, and the shortcut then
            // does nothing.
            if (m_send->isEnabled() && m_sendStack->currentWidget() == m_send)
                m_send->click();
        });
    }

    // An edit travels to the model and may come back through changed and refresh to setText, which
    // stops at the equal text. Connecting textChanged instead would also send the model its own
    // text.
    connect(m_input, &ComposerTextEdit::textEdited, &m_model, &ComposerViewModel::setText);
    connect(m_input, &ComposerTextEdit::submitted, &m_model, &ComposerViewModel::send);
    m_input->pickOffered = [this] { return m_model.pickHighlighted(); };
    m_input->moveOffered = [this](int step) { return m_model.moveHighlight(step); };
    connect(m_input, &ComposerTextEdit::heightChanged, this, &ComposerWidget::setInputHeight);
    connect(&m_model, &ComposerViewModel::changed, this, &ComposerWidget::refresh);
    connect(&m_model, &ComposerViewModel::creatingRecipeChanged, this,
            &ComposerWidget::openRecipeEditor);
    m_workingClock = new QTimer(this);
    m_workingClock->setInterval(workingRefreshMs);
    connect(m_workingClock, &QTimer::timeout, this, &ComposerWidget::refreshButtons);
    // A mentioned agent's state moves on its own (a CLI that comes up): its chip follows.
    connect(m_workingClock, &QTimer::timeout, this, &ComposerWidget::rebuildChips);
    connect(m_workingClock, &QTimer::timeout, this, &ComposerWidget::followTheClock);
    // Gives the input and the send column a matching height before the input's first measurement,
    // which comes only once the event loop runs.
    setInputHeight(ComposerTextEdit::minimumInputHeight);
    refresh();
}

ComposerWidget::~ComposerWidget() = default;

QString ComposerWidget::placeholderFitting(const QFontMetrics &metrics, int width)
{
    const QString &whole = ComposerViewModel::placeholder;
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    // The invitation without its hints, else as much of it as fits: never cut inside a word.
    const QString invitation = whole.left(whole.indexOf(QStringLiteral("  (")));
    if (metrics.horizontalAdvance(invitation) <= width)
        return invitation;
    return metrics.elidedText(invitation, Qt::ElideRight, width);
}

bool ComposerWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_textBox && event->type() == QEvent::Resize) {
        // The 24 is the box's left and right margin of 12 each, so a box of 324 px leaves 300 for
        // the text.
        const QString fitting
            = placeholderFitting(m_placeholder->fontMetrics(), m_textBox->width() - 24);
        if (fitting != m_placeholder->text()) {
            m_placeholder->setText(fitting);
            m_placeholder->adjustSize();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ComposerWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model.appeared();
    // Its conversation opened (a window coming back from the task bar is no opening).
    if (!event->spontaneous())
        takeFocusAsOpened();
}

void ComposerWidget::takeFocusAsOpened()
{
    // What the person types next goes here, unless they are typing in another field already.
    const QWidget *focus = window()->focusWidget();
    if (focus && focus != m_input && focus->isVisible() && takesTyping(focus))
        return;
    m_input->setFocus(Qt::OtherFocusReason);
}

void ComposerWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A window minimised keeps its files; leaving the screen cancels them.
    if (!event->spontaneous())
        m_model.disappeared();
}

// Brings the whole composer in line with the model, and may be called at any time after
// construction. The clock comes last, as the new mentions and working agents decide whether it
// runs.
void ComposerWidget::refresh()
{
    m_input->setText(m_model.text());
    m_placeholder->setVisible(m_model.text().isEmpty());
    rebuildCard();
    rebuildChips();
    rebuildStrip();
    refreshButtons();
    m_firstMessageCue->setWanted(m_model.firstMessageCueWanted());
    m_attachCue->setWanted(m_model.attachCueWanted());
    followTheClock();
}

void ComposerWidget::followTheClock()
{
    // Only while something shown moves with time: a still composer wakes nobody.
    const bool follows = !m_model.mentionedAgents().isEmpty() || !m_model.workingAgents().isEmpty();
    if (!follows)
        m_workingClock->stop();
    else if (!m_workingClock->isActive())
        m_workingClock->start();
}

// Collects what the card would show into a key, compares it with the last key, and rebuilds the
// rows only when they differ. The kind of card is part of the key, so moving from mentions to
// recipes always rebuilds.
void ComposerWidget::rebuildCard()
{
    const ComposerViewModel::Card card = m_model.card();
    const QDateTime now = m_model.now();
    QString key = QString::number(int(card));
    QList<DiscussionAgent> agents;
    QList<WorkflowRecipe> recipes;
    std::optional<QString> empty;
    std::optional<QString> create;
    if (card == ComposerViewModel::Card::Mention) {
        agents = m_model.mentionSuggestions();
        empty = m_model.mentionEmptyText();
        // The first 16 characters of an ISO time end at the minute, so the captions' ages are
        // renewed when a refresh falls in a new minute, not on each refresh within one.
        key += agentsKey(agents, m_services.liveState) + empty.value_or(QString())
            + now.toString(Qt::ISODate).left(16);
    } else if (card == ComposerViewModel::Card::Steps) {
        recipes = m_model.recipeSuggestions();
        empty = m_model.recipeEmptyText();
        create = m_model.createRecipeLabel();
        for (const WorkflowRecipe &recipe : recipes)
            key += recipe.id + u'\x1f' + recipe.name + QString::number(recipe.phases.size());
        key += empty.value_or(QString()) + u'\x1e' + create.value_or(QString());
    }
    // The highlight is left out of the key, so Up and Down only re-mark the existing rows and do
    // not replace them.
    if (key == m_cardKey) {
        markHighlightedRow();
        return;
    }
    m_cardKey = key;
    // Emptied before the layout is cleared, so that no index leads to a row on its way out. The
    // rows go by deleteLater because a click on one of them can be what led here, and its signal
    // is still being delivered.
    m_offeredRows.clear();
    clearLayout(*m_cardRows, ClearedWidgets::DeleteLater);
    m_card->setVisible(card != ComposerViewModel::Card::None);
    if (card == ComposerViewModel::Card::None)
        return;
    const auto addText = [this](const QString &text, const TypeToken &type, const QString &name) {
        auto *label = new TWText(text, type, Tokens::inkTertiary);
        label->setObjectName(name);
        label->setContentsMargins(8, 4, 8, 4);
        m_cardRows->addWidget(label);
        return label;
    };
    TWText *header = addText(
        card == ComposerViewModel::Card::Mention ? QStringLiteral("MENTION AN AGENT")
                                                 : QStringLiteral("RUN A WORKFLOW RECIPE"),
        TypeToken {10, QFont::DemiBold}, QStringLiteral("composer.cardHeader"));
    Q_UNUSED(header)
    if (empty)
        addText(*empty, Tokens::typeCaption, QStringLiteral("composer.cardEmpty"));
    for (const DiscussionAgent &agent : agents) {
        ComposerCardRow *row
            = mentionRow(agent, m_services.liveState(agent), now, &m_services.recipes);
        // The agent is captured by value, since the local list is gone by the time the row is
        // clicked.
        connect(row, &QAbstractButton::clicked, this,
                [this, agent] { m_model.pickMention(agent); });
        m_cardRows->addWidget(row);
        m_offeredRows.append(row);
    }
    for (const WorkflowRecipe &recipe : recipes) {
        ComposerCardRow *row = recipeRow(recipe);
        connect(row, &QAbstractButton::clicked, this,
                [this, recipe] { m_model.pickRecipe(recipe); });
        m_cardRows->addWidget(row);
        m_offeredRows.append(row);
    }
    // The create row is not added to m_offeredRows, so the highlight never lands on it: with three
    // recipes the rows that can be marked are 0 to 2. The divider appears only when there are
    // recipes above to set it apart from.
    if (create) {
        if (!recipes.isEmpty()) {
            auto *divider = new ComposerFrame(Tokens::hairline, Tokens::hairline, 0);
            divider->setFixedHeight(1);
            auto *holder = new QWidget;
            auto *holderLayout = new QVBoxLayout(holder);
            holderLayout->setContentsMargins(0, 2, 0, 2);
            holderLayout->addWidget(divider);
            m_cardRows->addWidget(holder);
        }
        ComposerCardRow *row = createRecipeRow(*create);
        connect(row, &QAbstractButton::clicked, &m_model, &ComposerViewModel::startNewRecipe);
        m_cardRows->addWidget(row);
    }
    markHighlightedRow();
}

void ComposerWidget::markHighlightedRow()
{
    // Rows are in the order of the model's suggestions, so its highlighted index applies directly.
    // An index that matches no row clears the mark from all of them.
    for (int i = 0; i < m_offeredRows.size(); ++i)
        if (ComposerCardRow *row = m_offeredRows.at(i))
            row->setHighlighted(i == m_model.highlighted());
}

void ComposerWidget::rebuildChips()
{
    const QList<DiscussionAgent> mentioned = m_model.mentionedAgents();
    const QDateTime now = m_model.now();
    const QString key
        = agentsKey(mentioned, m_services.liveState) + now.toString(Qt::ISODate).left(16);
    // The clock calls this every second while it runs, and most ticks stop here. A new live state
    // or a new minute lets the rebuild through.
    if (key == m_chipsKey)
        return;
    m_chipsKey = key;
    clearLayout(*m_chips, ClearedWidgets::DeleteLater);
    for (const DiscussionAgent &agent : mentioned)
        m_chips->addWidget(mentionChip(agent, m_services.liveState(agent), now, &m_services.recipes,
                                       [this, agent] { m_model.removeMention(agent); }));
    m_chipsScroll->setVisible(!mentioned.isEmpty());
    fitScrollHeight(m_chipsScroll, m_chips);
}

void ComposerWidget::rebuildStrip()
{
    const QList<PendingAttachment> &items = m_model.attachments().queue().items;
    // Compares the queued items themselves, so any difference their equality sees rebuilds the
    // strip. A changed model that left the files alone costs only the comparison.
    if (items == m_stripItems)
        return;
    m_stripItems = items;
    clearLayout(*m_strip, ClearedWidgets::DeleteLater);
    for (const PendingAttachment &item : items) {
        // Only the id is captured, so the remove button finds its file by identity even after the
        // queue has changed around it.
        const QUuid id = item.id;
        m_strip->addWidget(attachmentChip(item, [this, id] { m_model.attachments().remove(id); }));
    }
    m_stripScroll->setVisible(!items.isEmpty());
    fitScrollHeight(m_stripScroll, m_strip);
}

void ComposerWidget::refreshButtons()
{
    m_attach->setEnabled(m_model.canAttach());
    const bool canSend = m_model.canSend();
    m_send->setEnabled(canSend);
    m_send->setColor(canSend ? Tokens::accent : Tokens::inkTertiary);
    m_sendStack->setCurrentIndex(m_model.sending() ? 1 : 0);
    // The button needs both the model's consent and at least one working agent. Its label and
    // tooltip carry the count, so they are set again on each call; while it is hidden they keep
    // their old values.
    const QList<DiscussionAgent> working
        = m_model.showsStop() ? m_model.workingAgents() : QList<DiscussionAgent>();
    m_stop->setVisible(!working.isEmpty());
    if (!working.isEmpty()) {
        m_stop->setAccessibleName(
            StopTexts::stopButtonAccessibilityLabel(int(working.size())).value_or(QString()));
        m_stop->setToolTip(StopTexts::stopButtonHelp(int(working.size())).value_or(QString()));
    }
}

void ComposerWidget::setInputHeight(qreal height)
{
    m_inputHeight = height;
    m_input->setFixedHeight(qRound(height));
    // The 24 is the text box's top and bottom margin of 12 each, which makes the column as tall as
    // the box: an input of 100 gives 124. The stretch inside then holds stop at the top and send
    // at the bottom.
    m_sendColumn->setFixedHeight(qRound(height) + 24);
}

void ComposerWidget::chooseFiles()
{
    if (!m_model.canAttach())
        return;
    // The chooser runs its own event loop, in which the composer may go.
    QPointer<ComposerWidget> self(this);
    // Nothing of this object may be touched after the call until the guard has been checked; the
    // chosen files are held in a local list for that reason.
    const QList<QUrl> files = m_services.chooseFiles(this);
    if (self)
        m_model.attach(files);
}

void ComposerWidget::openRecipeEditor()
{
    const std::optional<WorkflowRecipe> &recipe = m_model.creatingRecipe();
    // The signal also covers the recipe going away, after saving or cancelling for instance, and
    // then there is nothing to open.
    if (!recipe)
        return;
    QPointer<ComposerWidget> self(this);
    m_services.recipeEditor.open(
        this, *recipe, true,
        [self](const WorkflowRecipe &saved) {
            if (self)
                self->m_model.saveNewRecipe(saved);
        },
        [self] {
            if (self)
                self->m_model.cancelNewRecipe();
        });
}
