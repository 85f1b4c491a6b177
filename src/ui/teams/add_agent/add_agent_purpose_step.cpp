/*
 * Lets the person describe the agent, asks PersonaSuggestService for a setup and shows the answer
 * on a card to use, use over their own edits, or dismiss. The wizard model owns the purpose and
 * the draft, the service owns the request, its failure and the suggestion, and this view keeps
 * only the set of hand-edited fields. Changes flow one way: a button or the editor calls the model
 * or the service, and their signals lead to refresh, which redraws everything from their present
 * state.
 */
#include "ui/teams/add_agent/add_agent_purpose_step.h"

#include "agents/adapters/agent_client_texts.h"
#include "teams/catalog/cli_catalog_store.h"
#include "teams/persona_readiness.h"
#include "teams/suggest/suggestion_use.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/tokens.h"
#include "ui/teams/add_agent/agent_identity_fields.h"
#include "ui/teams/steps_controls.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

// The suggestion card's raised surface with continuous corners.
class SuggestionCard final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Fills first and strokes the hairline after, so the border lies over the fill. Colours are
    // resolved against the widget at each paint, not stored.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(shape, Tokens::cardRaised.resolve(this));
        painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
        painter.drawPath(shape);
    }
};

// Grows from three to six lines with its text.
void fitPurposeHeight(QPlainTextEdit *field)
{
    // Counts lines as laid out, so a wrapped paragraph counts once for each visual line. A block
    // not laid out yet reports none and counts as one, which matters for the call in the
    // constructor.
    const QFontMetrics metrics(field->font());
    int lines = 0;
    for (QTextBlock block = field->document()->begin(); block.isValid(); block = block.next())
        lines += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
    // A paragraph wrapped into four lines plus an empty one gives 5 and is kept; 1 becomes 3, and
    // 9 becomes 6, with the rest reached by scrolling.
    lines = qBound(3, lines, 6);
    // The frame and the document margin each count twice, for top and bottom; without them the
    // last line would be cut off.
    const int frame = 2 * field->frameWidth() + int(2 * field->document()->documentMargin());
    field->setFixedHeight(lines * metrics.lineSpacing() + frame);
}

} // namespace

// The child widgets are created without a parent and get one when their layout is attached to this
// view or to the card. The service is a child of this view and is destroyed with it.
AddAgentPurposeStepView::AddAgentPurposeStepView(AddAgentWizardModel &model,
                                                 PersonaSuggestService::Around around,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_service(new PersonaSuggestService(std::move(around), this))
    , m_purpose(new QPlainTextEdit)
    , m_suggest(new QPushButton(QStringLiteral("Suggest setup")))
    , m_manual(new StepsTextButton(QStringLiteral("Continue manually"), QString(), Tokens::typeBody,
                                   Tokens::accent))
    , m_spinner(new TWLoader(TWLoader::Scale::Inline, std::nullopt, Tokens::accent))
    , m_stop(new StepsTextButton(QStringLiteral("Stop"), QString(), Tokens::typeCaption,
                                 Tokens::accent))
    , m_failure(new TWText(QString(), Tokens::typeCaption, Tokens::warning))
    , m_card(new SuggestionCard)
    , m_face(new PersonaFaceView(0, 48))
    , m_name(new TWText(QString(), Tokens::typeBodyLarge, Tokens::ink))
    , m_role(new TWText(QString(), Tokens::typeCaption, Tokens::accent))
    , m_tagline(new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary))
    , m_modelLine(new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary))
    , m_degraded(new TWText(
          QStringLiteral("Suggested by the local model, because the usual one couldn’t answer."),
          Tokens::typeCaption, Tokens::inkTertiary))
    , m_use(new QPushButton(QStringLiteral("Use suggestion")))
    , m_replace(new QPushButton(QStringLiteral("Replace my edits too")))
    , m_dismiss(new StepsTextButton(QStringLiteral("Dismiss"), QString(), Tokens::typeBody,
                                    Tokens::accent))
{
    setObjectName(QStringLiteral("addagent.purposeStep"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new TWText(QStringLiteral("What should this agent help with?"),
                                 Tokens::typeTitle3, Tokens::ink));
    auto *lede = new TWText(QStringLiteral("A short description helps set up its instructions. "
                                           "Optional — you can set everything up yourself."),
                            Tokens::typeBody, Tokens::inkSecondary);
    lede->setWordWrap(true);
    column->addWidget(lede);

    m_purpose->setObjectName(QStringLiteral("addagent.purpose"));
    m_purpose->setAccessibleName(QStringLiteral("Purpose"));
    m_purpose->setPlaceholderText(QStringLiteral(
        "Review product changes, find edge cases, and suggest practical improvements."));
    m_purpose->setFont(kitFont(Tokens::typeBody));
    // Tab moves on to the next control instead of typing a tab character into the text.
    m_purpose->setTabChangesFocus(true);
    // Filled before textChanged is connected, so loading the model's purpose does not write it
    // back.
    m_purpose->setPlainText(m_model.purpose());
    fitPurposeHeight(m_purpose);
    column->addWidget(m_purpose);

    auto *actions = new QVBoxLayout;
    actions->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    m_suggest->setObjectName(QStringLiteral("addagent.suggest"));
    // Inside a dialog an auto-default button can be pressed by Enter; this one takes a deliberate
    // click, as do the two on the card.
    m_suggest->setAutoDefault(false);
    row->addWidget(m_suggest);
    m_manual->setObjectName(QStringLiteral("addagent.manual"));
    row->addWidget(m_manual);
    m_spinner->setObjectName(QStringLiteral("addagent.suggestBusy"));
    row->addWidget(m_spinner);
    m_stop->setObjectName(QStringLiteral("addagent.stopSuggestion"));
    row->addWidget(m_stop);
    row->addStretch(1);
    actions->addLayout(row);
    m_failure->setObjectName(QStringLiteral("addagent.suggestFailure"));
    m_failure->setWordWrap(true);
    actions->addWidget(m_failure);
    column->addLayout(actions);

    m_card->setObjectName(QStringLiteral("addagent.suggestion"));
    auto *card = new QVBoxLayout(m_card);
    card->setContentsMargins(12, 12, 12, 12);
    card->setSpacing(8);
    card->addWidget(new TWSectionLabel(QStringLiteral("Suggested setup")));
    auto *preview = new QHBoxLayout;
    preview->setSpacing(12);
    preview->addWidget(m_face, 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_name->setObjectName(QStringLiteral("addagent.suggestion.name"));
    m_name->setWeight(QFont::DemiBold);
    lines->addWidget(m_name);
    m_role->setObjectName(QStringLiteral("addagent.suggestion.role"));
    lines->addWidget(m_role);
    m_tagline->setObjectName(QStringLiteral("addagent.suggestion.tagline"));
    m_tagline->setWordWrap(true);
    lines->addWidget(m_tagline);
    m_modelLine->setObjectName(QStringLiteral("addagent.suggestion.model"));
    lines->addWidget(m_modelLine);
    preview->addLayout(lines, 1);
    card->addLayout(preview);
    m_degraded->setObjectName(QStringLiteral("addagent.suggestion.degraded"));
    m_degraded->setWordWrap(true);
    card->addWidget(m_degraded);
    card->addWidget(new TWText(QStringLiteral("Suggestions are yours to edit."),
                               Tokens::typeCaption, Tokens::inkTertiary));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_use->setObjectName(QStringLiteral("addagent.useSuggestion"));
    m_use->setAutoDefault(false);
    buttons->addWidget(m_use);
    m_replace->setObjectName(QStringLiteral("addagent.replaceEdits"));
    m_replace->setAutoDefault(false);
    buttons->addWidget(m_replace);
    m_dismiss->setObjectName(QStringLiteral("addagent.dismissSuggestion"));
    buttons->addWidget(m_dismiss);
    buttons->addStretch(1);
    card->addLayout(buttons);
    column->addWidget(m_card);
    column->addStretch(1);

    connect(m_purpose, &QPlainTextEdit::textChanged, this, &AddAgentPurposeStepView::purposeEdited);
    connect(m_suggest, &QAbstractButton::clicked, this,
            &AddAgentPurposeStepView::requestSuggestion);
    // Going on by hand asks for no suggestion and leaves the draft as it is.
    connect(m_manual, &QAbstractButton::clicked, this,
            [this] { m_model.go(AddAgent::Step::Identity); });
    connect(m_stop, &QAbstractButton::clicked, this, &AddAgentPurposeStepView::stopSuggestion);
    // The suggestion is copied here because use() holds a reference to it and clears the service's
    // own before it returns.
    connect(m_use, &QAbstractButton::clicked, this, [this] {
        if (const auto suggestion = m_service->suggestion())
            use(*suggestion, false);
    });
    connect(m_replace, &QAbstractButton::clicked, this, [this] {
        if (const auto suggestion = m_service->suggestion())
            use(*suggestion, true);
    });
    connect(m_dismiss, &QAbstractButton::clicked, this,
            &AddAgentPurposeStepView::dismissSuggestion);
    // The draft matters as well as the service: the preview and the choice to offer the replace
    // button are worked out from it.
    connect(m_service, &PersonaSuggestService::changed, this, &AddAgentPurposeStepView::refresh);
    connect(&m_model, &AddAgentWizardModel::draftChanged, this, &AddAgentPurposeStepView::refresh);
    connect(&m_model, &AddAgentWizardModel::purposeChanged, this, [this](const QString &purpose) {
        // Typing comes back here through the model with the same text. Setting it again would move
        // the cursor and drop the undo history, so only a purpose changed from elsewhere is
        // written to the editor.
        if (m_purpose->toPlainText() != purpose)
            m_purpose->setPlainText(purpose);
        // A changed purpose abandons the request for the old one; trailing blanks do not.
        if (m_service->requestedPurpose() && purpose.trimmed() != *m_service->requestedPurpose())
            m_service->cancel();
        refresh();
    });
    // A request still running when the wizard closes is cancelled.
    connect(&m_model, &AddAgentWizardModel::closing, m_service, &PersonaSuggestService::cancel);
    refresh();
}

PersonaSuggest::Fields AddAgentPurposeStepView::editedFields() const
{
    // Worked out anew on each call from the hand-edited set, the baseline and the current draft,
    // so the answer follows later edits to the draft.
    return PersonaSuggest::editedFields(m_handEdited, m_model.baseline(), m_model.draft());
}

AgentRecipe AddAgentPurposeStepView::applied(const PersonaSuggest::Suggestion &suggestion,
                                             bool replacingEdits) const
{
    // Returns a recipe and leaves the model untouched, which lets refresh use it for a preview.
    return PersonaSuggest::applied(m_model.draft(), editedFields(), suggestion, replacingEdits,
                                   m_model.catalog().catalog());
}

void AddAgentPurposeStepView::requestSuggestion()
{
    // Takes the purpose from the model, not from the editor; purposeEdited keeps the two equal on
    // every change of text.
    m_service->suggest(m_model.purpose(), m_model.teamName(), m_model.lead(), m_model.teammates());
}

void AddAgentPurposeStepView::stopSuggestion()
{
    m_service->cancel();
}

void AddAgentPurposeStepView::dismissSuggestion()
{
    m_service->clearSuggestion();
}

// Takes a snapshot of the whole setup, lets PersonaSuggest work out the next one and writes that
// back piece by piece. The snapshot also keeps the earlier instructionsEdited value for the
// comparison below.
void AddAgentPurposeStepView::use(const PersonaSuggest::Suggestion &suggestion, bool replacingEdits)
{
    const PersonaSuggest::Setup now {m_model.draft(), m_model.baseline(), m_handEdited,
                                     m_model.instructionsEdited()};
    const PersonaSuggest::Setup next
        = PersonaSuggest::used(now, suggestion, replacingEdits, m_model.catalog().catalog());
    // Stored before the draft, because a draftChanged signal runs refresh, which reads this set
    // through editedFields.
    m_handEdited = next.handEdited;
    m_model.setDraft(next.draft);
    m_model.setBaseline(next.baseline);
    // The mark is only ever set here, not removed, and only when it was not there before.
    if (next.instructionsEdited && !now.instructionsEdited)
        m_model.markInstructionsEdited();
    // Comes last, since the suggestion is spent once the model holds its values; the card is
    // hidden on the next refresh.
    m_service->clearSuggestion();
    refresh();
}

void AddAgentPurposeStepView::purposeEdited()
{
    fitPurposeHeight(m_purpose);
    // The model's purposeChanged signal does the rest: it abandons an outdated request and
    // refreshes the buttons.
    m_model.setPurpose(m_purpose->toPlainText());
}

// Safe to call at any time and as often as needed, as it reads the state and changes only this
// view's widgets.
void AddAgentPurposeStepView::refresh()
{
    const bool busy = m_service->busy();
    // A purpose of blanks alone counts as empty, so "   " leaves the button disabled. The manual
    // button is not touched and stays usable during a request.
    m_suggest->setEnabled(!busy && !m_model.purpose().trimmed().isEmpty());
    m_spinner->setVisible(busy);
    m_stop->setVisible(busy);
    const std::optional<QString> &failure = m_service->failure();
    m_failure->setVisible(failure.has_value());
    m_failure->setText(failure.value_or(QString()));
    const std::optional<PersonaSuggest::Suggestion> &suggestion = m_service->suggestion();
    m_card->setVisible(suggestion.has_value());
    // The hidden card keeps its old texts; they are all set again before a new suggestion is
    // shown.
    if (!suggestion)
        return;
    // The preview asks for the version that replaces edits, so the card shows what the suggestion
    // holds even for fields the person has changed.
    const AgentRecipe preview = applied(*suggestion, true);
    m_face->setFace(preview.avatar, preview.colorHex);
    m_name->setText(preview.name.isEmpty() ? QStringLiteral("—") : preview.name);
    m_role->setText(preview.role);
    m_role->setVisible(!preview.role.isEmpty());
    const QColor colour(preview.colorHex);
    // A colour that QColor cannot parse falls back to the accent; a valid one fills both entries
    // of the DynamicColor alike.
    m_role->setColor(colour.isValid() ? DynamicColor {preview.colorHex, preview.colorHex}
                                      : Tokens::accent);
    m_tagline->setText(preview.tagline);
    m_tagline->setVisible(!preview.tagline.isEmpty());
    m_modelLine->setText(modelLabel(preview, m_model.catalog().catalog())
                         + QStringLiteral(" · via ") + clientDisplayName(preview.effectiveKind()));
    m_degraded->setVisible(m_service->degraded());
    // With no edited fields both buttons would do the same, so the second appears only when there
    // is something to replace.
    m_replace->setVisible(!editedFields().isEmpty());
}

// Wraps the view's construction for the wizard. The around function is called each time a step is
// built, not when the callback is made, so each view gets the values of that moment. The view
// belongs to the parent passed in.
AddAgentPurposeStep::Callback
suggestingPurposeStep(std::function<PersonaSuggestService::Around()> around)
{
    return [around = std::move(around)](AddAgentWizardModel &model, QWidget *parent) -> QWidget * {
        return new AddAgentPurposeStepView(model, around(), parent);
    };
}
