/*
 * Builds the add-agent wizard as a window-modal sheet of four scrolling pages, with a drawn step
 * strip above and a footer of buttons below. The model holds the step, the draft and the failure
 * text. Buttons and field widgets send their changes to it, and its signals lead back to one
 * refresh that redraws the strip, pages, review and footer. The numeric step values, the strip's
 * list and the page order must agree, since the code moves between them by adding or subtracting
 * one. Opening gathers the team's personas, starts a draft, and ties the model's life to the
 * sheet's; the result arrives later through a callback.
 */
#include "ui/teams/add_agent/add_agent_wizard.h"

#include "agents/adapters/agent_client_texts.h"
#include "agents/adapters/cli_readiness_store.h"
#include "agents/adapters/coding_tools.h"
#include "teams/catalog/cli_catalog_store.h"
#include "teams/persona_readiness.h"
#include "teams/personas/team_records.h"
#include "teams/recipe_store.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/sheet_exit.h"
#include "ui/kit/tokens.h"
#include "ui/teams/add_agent/agent_identity_fields.h"
#include "ui/teams/add_agent/agent_model_fields.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

using Step = AddAgent::Step;
constexpr int circleSide = 22;

// A 1-pixel rule in the hairline colour of the scheme it is drawn in.
class HairlineRule final : public QWidget
{
public:
    HairlineRule() { setFixedHeight(1); }

protected:
    // The colour is resolved at each paint rather than stored, so a repaint after a scheme change
    // picks up the new one.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Tokens::hairline.resolve(this));
    }
};

// The rule comes back without a parent; the layout it is added to hands it to that layout's
// widget, which then deletes it.
QWidget *hairline()
{
    return new HairlineRule;
}

// Auto-default is turned off because push buttons inside a dialog have it on, and a focused link
// would then take Enter from the default button.
QPushButton *linkButton(const QString &text)
{
    auto *button = new QPushButton(text);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(kitFont(Tokens::typeCaption));
    button->setAutoDefault(false);
    return button;
}

// Position in this list is the step's numeric value minus one: the strip draws the number at + 1
// for entry at, and the wizard picks its page the same way. A reordered or added step has to be
// changed in the list, the strip's fixed counts of four and the wizard's pages together.
const QList<Step> &allSteps()
{
    static const QList<Step> steps {Step::Purpose, Step::Identity, Step::Model, Step::Review};
    return steps;
}

} // namespace

AddAgentStepStrip::AddAgentStepStrip(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("addagent.steps"));
    for (Step step : allSteps()) {
        // One accessible element per step over its drawn mark.
        auto *mark = new QWidget(this);
        mark->setObjectName(QStringLiteral("addagent.step.n%1").arg(static_cast<int>(step)));
        // The marks lie over the painted strip just to be found by assistive tools, so they let
        // mouse events through.
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_marks << mark;
    }
    // Runs after the marks exist, because setStep writes their accessible names.
    setStep(Step::Purpose);
}

// For the second step while it is current this gives "Step 2 of 4, ", its title, then ", current";
// for another step the last part is left out.
QString AddAgentStepStrip::spokenLabel(Step step, Step current)
{
    return QStringLiteral("Step %1 of 4, ").arg(static_cast<int>(step)) + AddAgent::stepTitle(step)
        + (step == current ? QStringLiteral(", current") : QString());
}

// Every mark is renamed, not just the new one, since the step being left has to lose its ",
// current" ending.
void AddAgentStepStrip::setStep(Step step)
{
    m_step = step;
    for (qsizetype at = 0; at < m_marks.size(); ++at)
        m_marks.at(at)->setAccessibleName(spokenLabel(allSteps().at(at), step));
    update();
}

// 552 is the sheet's fixed width of 600 less its two side margins of 24. The height leaves one
// pixel above and below the circle for its edge.
QSize AddAgentStepStrip::sizeHint() const
{
    return {552, circleSide + 2};
}

// Gives the box shared by the painting and the accessible marks, so both stay aligned. At a width
// of 552 each share is 138, and the boxes start at 0, 138, 276 and 414. The title is measured in
// the same font that paintEvent draws it with; if the two differed, titles would be cut or the
// connecting lines misplaced.
QRect AddAgentStepStrip::stepRect(int index) const
{
    // Each step owns an equal share; its circle and title sit at the share's start.
    const QFontMetrics body(kitFont(Tokens::typeCallout));
    const int share = width() / 4;
    const int titleWidth = body.horizontalAdvance(AddAgent::stepTitle(allSteps().at(index)));
    return {index * share, 0, circleSide + 4 + titleWidth, height()};
}

// The marks are in no layout, so their geometry has to be set by hand whenever the strip changes
// size.
void AddAgentStepStrip::resizeEvent(QResizeEvent *)
{
    for (int at = 0; at < m_marks.size(); ++at)
        m_marks.at(at)->setGeometry(stepRect(at));
}

// Steps before the current one get a faint accent circle, the current one a full accent fill with
// white digits, and later ones a raised fill with an outline. Between neighbours a thin line fills
// whatever room the titles leave.
void AddAgentStepStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont number = kitFont(Tokens::typeCaption, QFont::DemiBold);
    const QFont title = kitFont(Tokens::typeCallout);
    const int current = static_cast<int>(m_step);
    const int middle = height() / 2;
    for (int at = 0; at < 4; ++at) {
        const int raw = at + 1;
        const QRect box = stepRect(at);
        const QRectF circle(box.left() + 1, middle - circleSide / 2.0, circleSide, circleSide);
        QColor fill = Tokens::cardRaised.resolve(this);
        QColor digits = Tokens::inkSecondary.resolve(this);
        QColor words = Tokens::inkSecondary.resolve(this);
        if (raw == current) {
            fill = fillUnderWhite(Tokens::accent.resolve(this));
            digits = Qt::white;
            words = readableOn(Tokens::accent.resolve(this), Tokens::card.resolve(this), 4.5);
        } else if (raw < current) {
            fill = Tokens::accent.resolve(this);
            fill.setAlphaF(0.25);
            digits = Tokens::ink.resolve(this);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        if (raw > current) // the raised surface needs an edge on the card
            painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
        painter.drawEllipse(circle);
        painter.setPen(digits);
        painter.setFont(number);
        painter.drawText(circle, Qt::AlignCenter, QString::number(raw));
        painter.setPen(words);
        painter.setFont(title);
        // QRectF::right() is left plus width, while QRect::right() is one less. For the first step
        // with a title 60 wide, the circle ends at 23 and the box at 85, so the words start at 27
        // and get 62 pixels, just over what they need.
        const QRect words_(int(circle.right()) + 4, 0, box.right() - int(circle.right()), height());
        painter.drawText(words_, Qt::AlignLeft | Qt::AlignVCenter,
                         AddAgent::stepTitle(allSteps().at(at)));
        if (at < 3) {
            const int from = box.right() + 8;
            const int to = stepRect(at + 1).left() - 8;
            // A long title can use up the gap. With shares of 138, a first title 60 wide gives a
            // line from 93 to 130; one 110 wide would start at 143, past its end, so no line is
            // drawn.
            if (to > from) {
                painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
                // The half pixel centres the one-pixel pen on a pixel row, which keeps the
                // antialiased line from blurring over two rows.
                painter.drawLine(QPointF(from, middle + 0.5), QPointF(to, middle + 0.5));
            }
        }
    }
}

// Returns a builder rather than a widget, so it has the same shape as a caller's own purpose step
// and can stand in when that one yields null. The step has no suggestion part; it just copies
// typed text into the model.
AddAgentPurposeStep AddAgentWizard::plainPurposeStep()
{
    return AddAgentPurposeStep([](AddAgentWizardModel &model, QWidget *parent) -> QWidget * {
        auto *step = new QWidget(parent);
        auto *column = new QVBoxLayout(step);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addWidget(new TWText(QStringLiteral("What should this agent help with?"),
                                     Tokens::typeTitle3, Tokens::ink));
        auto *lede = new TWText(QStringLiteral("A short description helps set up its "
                                               "instructions. Optional \u2014 you can set "
                                               "everything up yourself."),
                                Tokens::typeCallout, Tokens::inkSecondary);
        lede->setWordWrap(true);
        column->addWidget(lede);
        auto *purpose = new QPlainTextEdit;
        purpose->setObjectName(QStringLiteral("addagent.purpose"));
        purpose->setAccessibleName(QStringLiteral("Purpose"));
        purpose->setPlaceholderText(QStringLiteral("Review product changes, find edge cases, and "
                                                   "suggest practical improvements."));
        // Without this, Tab would type a tab character and keyboard users could not leave the box
        // with it.
        purpose->setTabChangesFocus(true);
        purpose->setFixedHeight(purpose->fontMetrics().lineSpacing() * 4 + 12);
        // The text is filled in before the signal is connected, so restoring it does not count as
        // an edit in the model.
        purpose->setPlainText(model.purpose());
        // The model is the connection's context object, so the handler is dropped if the model
        // goes first and its captured reference is never used after that.
        QObject::connect(purpose, &QPlainTextEdit::textChanged, &model,
                         [&model, purpose] { model.setPurpose(purpose->toPlainText()); });
        column->addWidget(purpose);
        column->addStretch(1);
        return step;
    });
}

// Creates the widgets without parents and lets the layouts adopt them, then wires the signals and
// ends with one refresh that sets the first visible state. The model and the catalog are held by
// reference and must outlive the sheet's destructor body.
AddAgentWizard::AddAgentWizard(AddAgentWizardModel &model, CLICatalogStore &catalog,
                               const CLIReadinessStore &readiness,
                               const AddAgentPurposeStep &purposeStep, QWidget *parent)
    : QDialog(parent)
    , m_model(model)
    , m_catalog(catalog)
    , m_title(new TWText(QStringLiteral("Add agent to ") + model.teamName(), Tokens::typeHeadline,
                         Tokens::ink))
    , m_strip(new AddAgentStepStrip)
    , m_pages(new QStackedWidget)
    , m_identity(new AgentIdentityFields(model.draft(), model.teammateNames()))
    , m_modelFields(new AgentModelFields(model.draft(), catalog, readiness))
    , m_failure(new TWText(QString(), Tokens::typeCaption, Tokens::warning))
    , m_cancel(new QPushButton(QStringLiteral("Cancel")))
    , m_back(new QPushButton(QStringLiteral("Back")))
    , m_next(new QPushButton(QStringLiteral("Continue")))
    , m_addColumn(new QWidget)
    , m_add(new QPushButton(QStringLiteral("Add agent")))
{
    setObjectName(QStringLiteral("addagent.sheet"));
    setWindowTitle(QStringLiteral("Add agent"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(600);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(0);
    m_title->setObjectName(QStringLiteral("addagent.title"));
    m_title->setElided(true);
    stack->addWidget(m_title);
    stack->addSpacing(16);
    stack->addWidget(m_strip);
    stack->addSpacing(16);
    stack->addWidget(hairline());
    stack->addSpacing(16);

    QWidget *purpose = purposeStep(m_model, nullptr);
    if (!purpose) // a hook that builds nothing still leaves a purpose step
        purpose = plainPurposeStep()(m_model, nullptr);
    // Each step scrolls on its own: a stack inside one scroll area would take the height of its
    // tallest step for every step.
    const QList<QWidget *> steps {purpose, m_identity, m_modelFields, buildReview()};
    for (qsizetype at = 0; at < steps.size(); ++at) {
        auto *content = new QWidget;
        auto *padded = new QVBoxLayout(content);
        padded->setContentsMargins(0, 0, 8, 0);
        padded->addWidget(steps.at(at));
        padded->addStretch(1);
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("addagent.scroll.n%1").arg(at + 1));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(content);
        // setWidget turns the content's background filling on, so this has to come after it. With
        // both fills off, the card colour painted by the sheet shows through the pages.
        content->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        m_pages->addWidget(scroll);
    }
    m_pages->setMinimumHeight(300);
    m_pages->setMaximumHeight(460);
    stack->addWidget(m_pages, 1);

    stack->addSpacing(12);
    stack->addWidget(hairline());
    stack->addSpacing(12);
    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    m_cancel->setObjectName(QStringLiteral("addagent.cancel"));
    m_cancel->setAutoDefault(false);
    footer->addWidget(m_cancel);
    m_failure->setObjectName(QStringLiteral("addagent.failure"));
    m_failure->setWordWrap(true);
    footer->addWidget(m_failure, 1);
    // Takes the free width while the failure text is hidden, which keeps the buttons at the right
    // edge.
    footer->addStretch(0);
    m_back->setObjectName(QStringLiteral("addagent.back"));
    // Cancel and Back give up auto-default so that Enter stays with Continue or Add agent,
    // whichever refresh has made the default.
    m_back->setAutoDefault(false);
    footer->addWidget(m_back);
    m_next->setObjectName(QStringLiteral("addagent.next"));
    footer->addWidget(m_next);
    auto *addColumn = new QVBoxLayout(m_addColumn);
    addColumn->setContentsMargins(0, 0, 0, 0);
    addColumn->setSpacing(4);
    m_add->setObjectName(QStringLiteral("addagent.add"));
    addColumn->addWidget(m_add, 0, Qt::AlignRight);
    addColumn->addWidget(new TWText(QStringLiteral("Adding an agent does not start it."),
                                    Tokens::typeCaption, Tokens::inkTertiary),
                         0, Qt::AlignRight);
    footer->addWidget(m_addColumn);
    stack->addLayout(footer);

    connect(m_cancel, &QPushButton::clicked, this, &AddAgentWizard::reject);
    connect(m_back, &QPushButton::clicked, &m_model, &AddAgentWizardModel::back);
    // The click asks the model again instead of relying on the button's enabled state, which is as
    // old as the last refresh. On the last step there is no next one and nothing happens.
    connect(m_next, &QPushButton::clicked, this, [this] {
        if (const std::optional<Step> next = AddAgent::next(m_model.step());
            next && m_model.canContinue())
            m_model.go(*next);
    });
    connect(m_add, &QPushButton::clicked, &m_model, [this] { m_model.add(); });
    // Field edits go to the model as a draft. Once it signals draftChanged, refresh hands the
    // draft back to both field widgets, so an edit in one is seen by the other and by the review.
    connect(m_identity, &AgentIdentityFields::draftEdited, &m_model,
            &AddAgentWizardModel::setDraft);
    connect(m_modelFields, &AgentModelFields::draftEdited, &m_model,
            &AddAgentWizardModel::setDraft);
    connect(&m_model, &AddAgentWizardModel::draftChanged, this, &AddAgentWizard::refresh);
    connect(&m_model, &AddAgentWizardModel::stepChanged, this, &AddAgentWizard::refresh);
    connect(&m_model, &AddAgentWizardModel::failureChanged, this, &AddAgentWizard::refresh);
    // The review's model label is read from the catalog, so a catalog update needs a redraw even
    // when the draft has not changed.
    connect(&m_catalog, &CLICatalogStore::catalogChanged, this, &AddAgentWizard::refresh);
    refresh();
}

// Covers a sheet that is destroyed without having been hidden. When hideEvent has run before,
// close is called a second time. A model parented to the sheet is still alive here, since QObject
// deletes children after this body has finished.
AddAgentWizard::~AddAgentWizard()
{
    m_model.close();
}

// Lays out the review page with empty texts and keeps pointers to those that change; refreshReview
// fills them from the draft. The team name is the exception: it is written once here.
QWidget *AddAgentWizard::buildReview()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("addagent.review"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    m_reviewFace = new PersonaFaceView(m_model.draft().avatar, 56);
    header->addWidget(m_reviewFace, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    m_meet = new TWText(QString(), Tokens::typeTitle3, Tokens::ink);
    m_meet->setObjectName(QStringLiteral("addagent.meet"));
    m_meet->setElided(true);
    names->addWidget(m_meet);
    m_reviewRole = new TWText(QString(), Tokens::typeCallout, Tokens::accent);
    m_reviewRole->setElided(true);
    names->addWidget(m_reviewRole);
    names->addStretch(1);
    header->addLayout(names, 1);
    column->addLayout(header);

    auto *rows = new QGridLayout;
    rows->setHorizontalSpacing(8);
    rows->setVerticalSpacing(8);
    rows->setColumnMinimumWidth(0, 90);
    rows->setColumnStretch(1, 1);
    // Adds a label and its value, plus an Edit link when a target step is given. "Belongs to"
    // passes none, so that row has no link.
    const auto row
        = [this, rows](int at, const QString &label, TWText *value, std::optional<Step> target) {
              rows->addWidget(new TWText(label, Tokens::typeCaption, Tokens::inkSecondary), at, 0,
                              Qt::AlignTop);
              value->setWordWrap(true);
              rows->addWidget(value, at, 1);
              if (target) {
                  auto *edit = linkButton(QStringLiteral("Edit"));
                  edit->setObjectName(QStringLiteral("addagent.edit.") + label.toLower());
                  // The links all show the same word, so the spoken name adds the row, as in "Edit
                  // model".
                  edit->setAccessibleName(QStringLiteral("Edit ") + label.toLower());
                  // The step is copied into the handler because target is a parameter that is gone
                  // by the time of the click.
                  connect(edit, &QPushButton::clicked, &m_model,
                          [this, step = *target] { m_model.jump(step); });
                  rows->addWidget(edit, at, 2, Qt::AlignTop);
              }
          };
    m_description = new TWText(QString(), Tokens::typeCallout, Tokens::ink);
    m_modelValue = new TWText(QString(), Tokens::typeCallout, Tokens::ink);
    m_modelValue->setObjectName(QStringLiteral("addagent.review.model"));
    m_reasoningValue = new TWText(QString(), Tokens::typeCallout, Tokens::ink);
    m_reasoningValue->setObjectName(QStringLiteral("addagent.review.reasoning"));
    row(0, QStringLiteral("Description"), m_description, Step::Identity);
    row(1, QStringLiteral("Model"), m_modelValue, Step::Model);
    row(2, QStringLiteral("Reasoning"), m_reasoningValue, Step::Model);
    row(3, QStringLiteral("Belongs to"),
        new TWText(m_model.teamName(), Tokens::typeCallout, Tokens::ink), std::nullopt);
    column->addLayout(rows);

    auto *block = new QVBoxLayout;
    block->setSpacing(4);
    block->addWidget(
        new TWText(QStringLiteral("Instructions"), Tokens::typeCaption, Tokens::inkSecondary));
    m_instructions = new QPlainTextEdit;
    m_instructions->setObjectName(QStringLiteral("addagent.instructions"));
    m_instructions->setAccessibleName(QStringLiteral("Instructions"));
    m_instructions->setFixedHeight(110);
    m_instructions->setTabChangesFocus(true);
    // The comparison keeps text that already equals the draft from being reported as an edit of
    // the instructions.
    connect(m_instructions, &QPlainTextEdit::textChanged, &m_model, [this] {
        if (m_instructions->toPlainText() != m_model.draft().persona)
            m_model.editInstructions(m_instructions->toPlainText());
    });
    block->addWidget(m_instructions);
    auto *hint = new TWText(QStringLiteral("Spoken to the agent when it starts. Say how it works, "
                                           "not what it knows."),
                            Tokens::typeCaption, Tokens::inkTertiary);
    hint->setWordWrap(true);
    block->addWidget(hint);
    column->addLayout(block);

    m_applies = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary);
    m_applies->setObjectName(QStringLiteral("addagent.applies"));
    m_applies->setWordWrap(true);
    column->addWidget(m_applies);
    column->addStretch(1);
    return page;
}

// Redraws everything from the model and keeps no state of its own, so it can run after any signal
// and in any order of changes.
void AddAgentWizard::refresh()
{
    const Step step = m_model.step();
    m_strip->setStep(step);
    m_pages->setCurrentIndex(static_cast<int>(step) - 1);
    m_identity->setDraft(m_model.draft());
    m_modelFields->setDraft(m_model.draft());
    refreshReview();
    const bool review = step == Step::Review;
    m_back->setVisible(step != Step::Purpose);
    m_next->setVisible(!review);
    m_next->setEnabled(m_model.canContinue());
    // The default moves with the step, so Enter continues on the first three steps and adds the
    // agent on the review.
    m_next->setDefault(!review);
    m_addColumn->setVisible(review);
    // Checks the review step by name, whatever step is showing, and stays off once the model has
    // finished so a second click cannot add again.
    m_add->setEnabled(m_model.canContinue(Step::Review) && !m_model.isFinished());
    m_add->setDefault(review);
    m_failure->setText(m_model.failure().value_or(QString()));
    m_failure->setVisible(m_model.failure().has_value());
}

// Runs on each refresh, even while another page is showing, so the review is already up to date
// when it is reached.
void AddAgentWizard::refreshReview()
{
    const AgentRecipe &draft = m_model.draft();
    m_reviewFace->setFace(draft.avatar, draft.colorHex);
    m_meet->setText(QStringLiteral("Meet ") + draft.name);
    m_reviewRole->setText(draft.role);
    m_reviewRole->setColor({draft.colorHex, draft.colorHex});
    m_reviewRole->setVisible(!draft.role.isEmpty());
    m_description->setText(draft.tagline.isEmpty() ? QStringLiteral("\u2014") : draft.tagline);
    m_modelValue->setText(modelLabel(draft, m_catalog.catalog()) + QStringLiteral(" \u00B7 via ")
                          + clientDisplayName(draft.effectiveKind()));
    m_reasoningValue->setText(AddAgent::reasoningLabel(draft.reasoningEffort, m_model.effortIds()));
    // Setting the text moves the cursor to the start and clears the undo history, so it is done
    // just when the draft differs. Once typed text is stored in the draft the two match, and
    // typing goes on undisturbed.
    if (m_instructions->toPlainText() != draft.persona) {
        // Holds back textChanged, so that loading the draft's text is not sent to the model as the
        // person's edit.
        const QSignalBlocker quiet(m_instructions);
        m_instructions->setPlainText(draft.persona);
    }
    m_applies->setText(QStringLiteral("\u24D8 Changes to ") + draft.name
                       + QStringLiteral(" apply to ") + m_model.teamName()
                       + QStringLiteral(" wherever this team is used."));
}

// Cancel, Escape and the window's close button come through here. It does not call
// QDialog::reject, so it does not hide the sheet itself; the sheet ends in the model's finished
// handler, set up in openAddAgentWizard.
void AddAgentWizard::reject()
{
    leaveSheet(*this, [this] { m_model.cancel(); });
}

void AddAgentWizard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::card.resolve(this));
}

// Asks for fresh catalog data when the sheet appears; a result that arrives later comes in through
// catalogChanged and refresh.
void AddAgentWizard::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_catalog.refreshIfStale();
}

// Closes the model however the sheet came to be hidden, whether after adding or after cancelling.
void AddAgentWizard::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    m_model.close();
}

// Returns null when no saved team has the given id, and in that case onDone is not called.
// Otherwise the sheet is shown and the call returns at once. The returned pointer is good until
// the sheet closes, as it then deletes itself.
AddAgentWizard *openAddAgentWizard(const AddAgentOpening &opening, QWidget *parent)
{
    // Holds a copy of the team. The search does not stop at a match, so if an id occurred twice
    // the later team would be used.
    std::optional<SavedTeam> team;
    for (const SavedTeam &saved : opening.recipes.savedTeams())
        if (saved.id == opening.teamId)
            team = saved;
    if (!team)
        return nullptr;
    const QList<AgentRecipe> everyone = opening.recipes.allRecipes();
    // Looks among the current recipes first and falls back to the snapshot kept with the team, so
    // a persona no longer in the store can still be found. An id in neither gives nothing, and the
    // lead or member is left out.
    const auto persona = [&](const QString &id) -> std::optional<AgentRecipe> {
        for (const AgentRecipe &recipe : everyone)
            if (recipe.id == id)
                return recipe;
        if (team->personaSnapshots && team->personaSnapshots->contains(id))
            return team->personaSnapshots->value(id);
        return std::nullopt;
    };
    AddAgentWizardModel::Setup setup;
    setup.teamId = team->id;
    setup.teamName = team->name;
    setup.lead = persona(team->leadRecipeId);
    if (setup.lead)
        setup.teammates << *setup.lead;
    for (const QString &id : team->memberRecipeIds)
        if (const std::optional<AgentRecipe> member = persona(id))
            setup.teammates << *member;
    // The new persona starts on the lead's coding tool when the CLI catalog lists it; anything
    // else starts on the default tool.
    QString kind = setup.lead ? setup.lead->effectiveKind() : QString();
    if (!opening.catalog.kinds().contains(kind))
        kind = CodingTools::defaultKind();
    // A tool asked for by the caller wins over both choices above and is not checked against the
    // catalog's list.
    if (opening.kind)
        kind = *opening.kind;
    // The count covers the personas that were found: a lead and two members give 3, but 2 if one
    // member's id could not be resolved.
    setup.draft = AddAgent::newDraft(kind, opening.catalog.effortIds(kind),
                                     static_cast<int>(setup.teammates.size()));

    auto *model = new AddAgentWizardModel(std::move(setup), opening.recipes, opening.catalog);
    auto *wizard = new AddAgentWizard(*model, opening.catalog, opening.readiness,
                                      opening.purposeStep, parent);
    // The wizard takes the model by reference, so the model is made first and handed over
    // afterwards. From here the sheet deletes it, and nothing else should.
    model->setParent(wizard);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    // onDone is copied into the handler because the sheet outlives this call and opening may be
    // gone by then.
    QObject::connect(model, &AddAgentWizardModel::finished, wizard,
                     [wizard, onDone = opening.onDone](const std::optional<QString> &id) {
                         // done(), not close(): closing asks reject(), which only cancels.
                         wizard->done(id ? QDialog::Accepted : QDialog::Rejected);
                         onDone(id);
                     });
    wizard->open();
    return wizard;
}
