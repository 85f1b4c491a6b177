/*
 * Walks the user through an intro, a page of sliders, a series of questions and a preview that
 * ends in Save. The controls do not switch pages themselves: they call the model, and its
 * `changed` signal runs `refresh`, which reads the step back and sets the page, buttons, counter
 * and progress to match. One question page serves the whole deck and gets new option rows when the
 * question changes. `refresh` touches widgets from all the build methods, so the constructor calls
 * it last. Model and store are held by reference and must outlive the dialog.
 */
#include "decision_intake_view.h"

#include "memory/decision_profile/intake_deck.h"
#include "models/decision_intake_model.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/sheet_exit.h"
#include "ui/kit/tokens.h"
#include "ui/settings/settings_primitives.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

// QSlider counts in whole numbers while the model stores a fraction from 0 to 1. With 1000 steps,
// 0.5 is slider value 500 and the finest change is 0.001.
constexpr int sliderSteps = 1000;

const QString swapLabel = QStringLiteral("This one doesn't fit me — ask something else");
const QString emptyPreview = QStringLiteral(
    "Nothing, as it turns out — your answers sat close to the middle across the board. That's a "
    "real result, not a failure: agents will use their own judgement, and you can retake this "
    "any time from Settings.");

// Wraps by default, since most texts here are longer than a line. Without a name the label keeps
// an empty object name.
TWText *intakeText(const QString &value, const TypeToken &type, const DynamicColor &color,
                   QWidget *parent, const QString &name = {})
{
    auto *label = new TWText(value, type, color, parent);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QWidget *intakeDivider(QWidget *parent)
{
    auto *line = makeSettingsDivider(parent);
    line->setFixedHeight(1);
    return line;
}

QPushButton *intakePlainButton(const QString &title, const DynamicColor &color, const QString &name,
                               QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setFont(kitFont(Tokens::typeBody));
    button->setFlat(true);
    // An auto-default button becomes the dialog's default when it gets the focus. With this off,
    // Return stays with the primary button in the footer.
    button->setAutoDefault(false);
    tintSettingsButton(button, color, false);
    return button;
}

// One answer: a whole-width button with the radio symbol and the option's text.
class IntakeOptionRow final : public QAbstractButton
{
public:
    IntakeOptionRow(const QString &label, bool selected, QWidget *parent)
        : QAbstractButton(parent)
    {
        setCheckable(true);
        setChecked(selected);
        // The visible text comes from the child label below, which can wrap; `paintEvent` draws
        // the box alone and not the button's own text.
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(10);
        m_symbol = new TWSymbolView(QString(), 14, this);
        // Symbol and label let mouse events through, so a click on either of them reaches the
        // button.
        m_symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_text = intakeText(label, Tokens::typeBody, Tokens::inkSecondary, this);
        m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_symbol, 0, Qt::AlignTop);
        row->addWidget(m_text, 1);
        apply();
    }

    // A checkable button would otherwise toggle itself on each click. Here the click is only
    // reported, and `showQuestion` sets the mark from the stored answer, so clicking the selected
    // option again does not clear it.
    void nextCheckState() override { } // the model decides
    // Has to follow each `setChecked`, because the symbol and the label are separate widgets that
    // do not follow the checked state on their own.
    void apply()
    {
        m_symbol->setSymbol(isChecked() ? QStringLiteral("largecircle.fill.circle")
                                        : QStringLiteral("circle"));
        m_symbol->setColor(isChecked() ? Tokens::accent : Tokens::inkTertiary);
        m_text->setColor(isChecked() ? Tokens::ink : Tokens::inkSecondary);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal pen = isChecked() ? 1.5 : 1.0;
        QPainterPath path;
        // The outline is drawn centred on the path, so the box is inset by half the pen, 0.75 when
        // selected and 0.5 otherwise. Without that the outer half of the line would be cut off at
        // the widget's edge.
        path.addRoundedRect(QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), 8, 8);
        p.fillPath(path, (isChecked() ? Tokens::cardRaised : Tokens::surface).resolve(this));
        p.setPen(QPen((isChecked() ? Tokens::accent : Tokens::hairline).resolve(this), pen));
        p.drawPath(path);
    }

private:
    TWSymbolView *m_symbol;
    TWText *m_text;
};

} // namespace

QString intakeAxisTitle(DecisionAxis axis)
{
    // There is no default case, so compilers can warn when an axis is added without a title. The
    // return after the switch covers values outside the enum.
    switch (axis) {
    case DecisionAxis::Reversibility:
        return QStringLiteral("Acting vs. asking");
    case DecisionAxis::Thoroughness:
        return QStringLiteral("Speed vs. quality");
    case DecisionAxis::Recommendation:
        return QStringLiteral("Options vs. a recommendation");
    case DecisionAxis::Interruption:
        return QStringLiteral("Interrupting vs. batching");
    case DecisionAxis::Novelty:
        return QStringLiteral("Proven vs. new");
    case DecisionAxis::Horizon:
        return QStringLiteral("Short-term vs. long-term");
    case DecisionAxis::Detail:
        return QStringLiteral("Terse vs. detailed");
    }
    return {};
}

// The position is rounded to a whole percentage: 0.254 gives 25.4 and is spoken as "25 toward"
// followed by the right anchor.
QString intakeSliderSpokenValue(double position, const QString &rightAnchor)
{
    return QString::number(std::lround(position * 100)) + QStringLiteral(" toward ") + rightAnchor;
}

IntakeProgressBar::IntakeProgressBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("decisionIntake.progress"));
    setFixedHeight(3);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_motion = new QVariantAnimation(this);
    m_motion->setDuration(int(Tokens::motionStandard.duration.count()));
    m_motion->setEasingCurve(Tokens::motionStandard.curve);
    // `m_drawn` is the fractional count on screen, while `m_filled` is the target. Painting uses
    // the drawn one, so each step of the animation only moves it and repaints.
    connect(m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_drawn = value.toReal();
        update();
    });
}

void IntakeProgressBar::setProgress(int count, int filled)
{
    // Painting divides by the count, so an empty deck is drawn as a single capsule.
    count = std::max(1, count);
    // `refresh` calls this on every model change; returning here keeps a running animation from
    // starting over when nothing moved.
    if (count == m_count && filled == m_filled)
        return;
    m_count = count;
    m_filled = filled;
    m_motion->stop();
    // With reduced motion, or while the bar is not on screen, it jumps straight to the target.
    if (reduceMotion(this) || !isVisible()) {
        m_drawn = filled;
        update();
        return;
    }
    // Starts from what is drawn now and not from the previous target, so a change in the middle of
    // an animation continues without a jump.
    m_motion->setStartValue(m_drawn);
    m_motion->setEndValue(qreal(filled));
    m_motion->start();
}

void IntakeProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal gap = 4;
    // The gaps come off the width before it is shared out: at width 400 with 8 capsules, (400 -
    // 28) / 8 = 46.5 each.
    const qreal each = (width() - gap * (m_count - 1)) / m_count;
    // With 2.4 drawn, capsules 0 and 1 are fully accent, capsule 2 is 40% of the way between the
    // colours and later ones keep the border colour.
    for (int i = 0; i < m_count; ++i) {
        const QRectF capsule(i * (each + gap), 0, each, height());
        // A capsule turns from the border colour to the accent as the drawn count passes it.
        const qreal reached = std::clamp(m_drawn - i, 0.0, 1.0);
        const QColor from = Tokens::hairline.resolve(this);
        const QColor to = Tokens::accent.resolve(this);
        p.setBrush(QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * reached,
                                    from.greenF() + (to.greenF() - from.greenF()) * reached,
                                    from.blueF() + (to.blueF() - from.blueF()) * reached));
        p.drawRoundedRect(capsule, height() / 2.0, height() / 2.0);
    }
}

DecisionIntakeView::DecisionIntakeView(DecisionIntakeModel &model, UserProfileStore &store,
                                       Required<void()> onClose, QWidget *parent)
    : QDialog(parent)
    , m_model(model)
    , m_store(store)
    , m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("decisionIntake.sheet"));
    setWindowTitle(QStringLiteral("How you like decisions made"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);
    setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(intakeDivider(this));

    // Built without a parent because the scroll area takes ownership in `setWidget`; each page
    // likewise passes to the stack when it is added.
    m_pages = new QStackedWidget;
    m_intro = buildIntro();
    m_sliderPage = buildSliders();
    m_question = buildQuestion();
    m_done = buildDone();
    for (QWidget *page : {m_intro, m_sliderPage, m_question, m_done})
        m_pages->addWidget(page);
    // The effect sits on the whole stack and not on one page, so a single fade serves page changes
    // and question changes alike.
    m_pagesOpacity = new QGraphicsOpacityEffect(m_pages);
    m_pagesOpacity->setOpacity(1);
    m_pages->setGraphicsEffect(m_pagesOpacity);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("decisionIntake.content"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The stack follows the viewport's width, so long texts wrap and grow downwards. The
    // horizontal scroll bar is off, so nothing wider could be reached.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_pages);
    column->addWidget(m_scroll, 1);
    column->addWidget(intakeDivider(this));
    column->addWidget(buildFooter());

    connect(&m_model, &DecisionIntakeModel::changed, this, &DecisionIntakeView::refresh);
    // Needs the header, the pages and the footer, so it cannot move above any of the build calls.
    refresh();
}

QWidget *DecisionIntakeView::buildHeader()
{
    auto *header = new QWidget(this);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(24, 20, 24, 14);
    column->setSpacing(12);
    auto *row = new QHBoxLayout;
    auto *title = new TWText(QStringLiteral("How you like decisions made"), Tokens::typeHeadline,
                             Tokens::ink, header);
    title->setObjectName(QStringLiteral("decisionIntake.title"));
    row->addWidget(title);
    row->addStretch(1);
    m_counter = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary, header);
    m_counter->setObjectName(QStringLiteral("decisionIntake.counter"));
    row->addWidget(m_counter, 0, Qt::AlignBottom);
    column->addLayout(row);
    m_progress = new IntakeProgressBar(header);
    column->addWidget(m_progress);
    return header;
}

QWidget *DecisionIntakeView::buildIntro()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("decisionIntake.intro"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(32, 32, 32, 24);
    column->setSpacing(16);
    column->addWidget(
        intakeText(QStringLiteral("A few odd questions"), Tokens::typeDisplay, Tokens::ink, page));
    column->addWidget(intakeText(
        QStringLiteral("They're about furniture and cooking, not code — on purpose. How you "
                       "handle a stuck drawer predicts how you'd want an agent to handle a stuck "
                       "task, without you having to think about being a good engineer while you "
                       "answer."),
        Tokens::typeBodyLarge, Tokens::inkSecondary, page));
    column->addWidget(intakeText(
        QStringLiteral("Your answers become a short set of instructions every agent is given. "
                       "You can read them, edit them, or delete them in Settings at any "
                       "time."),
        Tokens::typeBody, Tokens::inkSecondary, page));
    column->addWidget(intakeText(QStringLiteral("About two minutes. Skipping is fine — agents just "
                                                "start with no assumptions."),
                                 Tokens::typeCallout, Tokens::inkTertiary, page));
    column->addStretch(1);
    return page;
}

QWidget *DecisionIntakeView::buildSliders()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("decisionIntake.sliders"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(32, 28, 32, 24);
    column->setSpacing(8);
    column->addWidget(intakeText(QStringLiteral("First, three you can just tell us"),
                                 Tokens::typeTitle3, Tokens::ink, page));
    column->addWidget(
        intakeText(QStringLiteral("Leave any of these in the middle if you don't have a "
                                  "strong preference — a centred slider records nothing "
                                  "rather than guessing."),
                   Tokens::typeCallout, Tokens::inkSecondary, page));
    for (const StatedSlider &stated : StatedSlider::all()) {
        column->addSpacing(16);
        const QString title = intakeAxisTitle(stated.axis);
        column->addWidget(intakeText(title, Tokens::typeBadge, Tokens::inkTertiary, page));
        auto *slider = new QSlider(Qt::Horizontal, page);
        slider->setObjectName(QStringLiteral("decisionIntake.slider.")
                              + decisionAxisName(stated.axis));
        slider->setRange(0, sliderSteps);
        slider->setAccessibleName(title);
        // `m_sliders` holds nothing but the widgets, so the axis and anchor travel with each
        // slider as properties for `refresh` to read.
        slider->setProperty("axis", QVariant::fromValue(int(stated.axis)));
        slider->setProperty("rightAnchor", stated.rightAnchor);
        // The lambda keeps copies of both, so it does not depend on the loop's reference later.
        const DecisionAxis axis = stated.axis;
        const QString anchor = stated.rightAnchor;
        // Turns a slider value of 250 into position 0.25 for the model. `refresh` blocks signals
        // when it moves a slider, so values coming from the model are not sent back to it here.
        connect(slider, &QSlider::valueChanged, this, [this, slider, axis, anchor](int value) {
            const double position = double(value) / sliderSteps;
            slider->setAccessibleDescription(intakeSliderSpokenValue(position, anchor));
            m_model.setSliderValue(axis, position);
        });
        m_sliders.append(slider);
        column->addWidget(slider);
        auto *anchors = new QHBoxLayout;
        anchors->setSpacing(16);
        auto *left = intakeText(stated.leftAnchor, Tokens::typeCaption, Tokens::inkSecondary, page);
        auto *right
            = intakeText(stated.rightAnchor, Tokens::typeCaption, Tokens::inkSecondary, page);
        right->setAlignment(Qt::AlignRight | Qt::AlignTop);
        left->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Equal stretch gives each caption half the width, so a long one wraps on its own side.
        anchors->addWidget(left, 1, Qt::AlignTop);
        anchors->addWidget(right, 1, Qt::AlignTop);
        column->addLayout(anchors);
    }
    column->addStretch(1);
    return page;
}

QWidget *DecisionIntakeView::buildQuestion()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("decisionIntake.question"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(32, 28, 32, 24);
    column->setSpacing(16);
    m_prompt = intakeText(QString(), Tokens::typeTitle3, Tokens::ink, page,
                          QStringLiteral("decisionIntake.prompt"));
    column->addWidget(m_prompt);
    // Starts empty; `showQuestion` adds one row per option once there is a question to show.
    m_options = new QVBoxLayout;
    m_options->setSpacing(8);
    column->addLayout(m_options);
    m_swap = intakePlainButton(swapLabel, Tokens::inkTertiary,
                               QStringLiteral("decisionIntake.swap"), page);
    m_swap->setFont(kitFont(Tokens::typeCallout));
    m_swap->setIcon(
        kitIcon(QStringLiteral("arrow.triangle.2.circlepath"), 13, Tokens::inkTertiary));
    m_swap->setToolTip(QStringLiteral("Replaces this question with a different one on the same "
                                      "topic"));
    // Gives assistive tools the explanation that is otherwise only in the tooltip.
    m_swap->setAccessibleDescription(
        QStringLiteral("Replaces this question with a different one on the same topic"));
    connect(m_swap, &QPushButton::clicked, this, [this] { m_model.swapCurrent(); });
    column->addWidget(m_swap, 0, Qt::AlignLeft);
    column->addStretch(1);
    return page;
}

QWidget *DecisionIntakeView::buildDone()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("decisionIntake.done"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(32, 28, 32, 24);
    column->setSpacing(16);
    column->addWidget(intakeText(QStringLiteral("Here's what your agents will be told"),
                                 Tokens::typeTitle3, Tokens::ink, page));
    m_previewList = new QVBoxLayout;
    m_previewList->setSpacing(14);
    column->addLayout(m_previewList);
    // The footnote and the text for an empty result are both built here; `showPreview` decides
    // which of the two is visible.
    m_previewFootnote = intakeText(previewFootnoteText, Tokens::typeCaption, Tokens::inkTertiary,
                                   page, QStringLiteral("decisionIntake.previewFootnote"));
    column->addWidget(m_previewFootnote);
    m_previewEmpty = intakeText(emptyPreview, Tokens::typeBody, Tokens::inkSecondary, page,
                                QStringLiteral("decisionIntake.previewEmpty"));
    column->addWidget(m_previewEmpty);
    column->addStretch(1);
    return page;
}

QWidget *DecisionIntakeView::buildFooter()
{
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("decisionIntake.footer"));
    footer->setAutoFillBackground(true);
    footer->setBackgroundRole(QPalette::Button);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(8);
    m_back = intakePlainButton(QStringLiteral("Back"), Tokens::inkSecondary,
                               QStringLiteral("decisionIntake.back"), footer);
    m_skip = intakePlainButton(QStringLiteral("Skip"), Tokens::inkTertiary,
                               QStringLiteral("decisionIntake.skip"), footer);
    m_primary = new QPushButton(footer);
    m_primary->setObjectName(QStringLiteral("decisionIntake.primary"));
    m_primary->setFont(kitFont(Tokens::typeBody));
    // Return triggers this button on every step, which takes the user forward without the mouse.
    m_primary->setDefault(true);
    tintSettingsButton(m_primary, Tokens::accent, true);
    row->addWidget(m_back);
    row->addStretch(1);
    row->addWidget(m_skip);
    row->addWidget(m_primary);
    connect(m_back, &QPushButton::clicked, this, [this] { m_model.back(); });
    // Skip uses the same method that QDialog calls for Escape, so both follow the same rule about
    // when leaving is possible.
    connect(m_skip, &QPushButton::clicked, this, &DecisionIntakeView::reject);
    connect(m_primary, &QPushButton::clicked, this, &DecisionIntakeView::primaryPressed);
    return footer;
}

QAbstractButton *DecisionIntakeView::backButton() const
{
    return m_back;
}

QAbstractButton *DecisionIntakeView::skipButton() const
{
    return m_skip;
}

QAbstractButton *DecisionIntakeView::primaryButton() const
{
    return m_primary;
}

QAbstractButton *DecisionIntakeView::swapButton() const
{
    return m_swap;
}

QWidget *DecisionIntakeView::currentPage() const
{
    return m_pages->currentWidget();
}

// QDialog also comes here when its window is closed, and it ignores the close if the dialog is
// still visible afterwards. The base method is not called: the close callback is handed to
// `leaveSheet`, and taking the dialog down is the owner's part.
void DecisionIntakeView::reject()
{
    // Escape is Skip until the done step, where Save is the only way out.
    if ((m_model.flow().step.kind == IntakeStep::Kind::Done))
        return;
    leaveSheet(*this, [this] { m_onClose(); });
}

void DecisionIntakeView::primaryPressed()
{
    // The same condition enables the button in `refresh`; testing it again here keeps a step from
    // being passed unanswered however this method is reached.
    if (!m_model.canAdvance())
        return;
    if ((m_model.flow().step.kind == IntakeStep::Kind::Done)) {
        // Saving comes before the callback, because the owner may end the dialog and the model
        // with it. For the same reason nothing is touched after the callback returns.
        m_model.finish(m_store);
        m_onClose();
        return;
    }
    m_model.advance();
}

void DecisionIntakeView::refresh()
{
    using Kind = IntakeStep::Kind;
    const IntakeStep step = m_model.flow().step;
    const int count = m_model.flow().deckCount;
    // Set only on a question step, so the code below uses it both as the position and as the test
    // for being on a question.
    const std::optional<int> index
        = step.kind == Kind::Question ? std::optional(step.index) : std::nullopt;
    const bool done = step.kind == Kind::Done;
    m_counter->setVisible(index.has_value());
    // The index counts from zero: index 2 reads "Question 3".
    if (index)
        m_counter->setText(QStringLiteral("Question ") + QString::number(*index + 1)
                           + QStringLiteral(" of ") + QString::number(m_model.deck().size()));
    // Intro and sliders count as 0, a question counts itself, so index 2 fills 3 capsules, and the
    // done step fills them all. The minimum of 1 matches the one in `setProgress`, so the bar is
    // full at the end even for an empty deck.
    m_progress->setProgress(count, done ? std::max(1, count) : index ? *index + 1 : 0);

    QWidget *page = step.kind == Kind::Intro ? m_intro
        : step.kind == Kind::Sliders         ? m_sliderPage
        : done                               ? m_done
                                             : m_question;
    // Has to be taken before the switch on the next line. The intro was added to the stack first
    // and is current from the start, so opening on it does not count as a move.
    const bool moved = m_pages->currentWidget() != page;
    m_pages->setCurrentWidget(page);
    if (page == m_sliderPage) {
        for (QSlider *slider : std::as_const(m_sliders)) {
            const auto axis = DecisionAxis(slider->property("axis").toInt());
            const int value = int(std::lround(m_model.sliderValue(axis) * sliderSteps));
            // Dragging a slider can lead back here through the model. An equal value is left
            // alone, and a different one is set with signals blocked, or `valueChanged` would
            // write to the model again in the middle of a refresh.
            if (slider->value() != value) {
                const QSignalBlocker quiet(slider);
                slider->setValue(value);
            }
            // Set here as well because the blocked signal does not do it, and a slider nobody has
            // touched needs a spoken value too.
            slider->setAccessibleDescription(intakeSliderSpokenValue(
                m_model.sliderValue(axis), slider->property("rightAnchor").toString()));
        }
    }
    // `showQuestion` updates the shown id, so comparing it before and after reveals a next or
    // swapped question on the same page. Answering leaves the id as it is, and nothing fades.
    const QString shownBefore = m_shownQuestion;
    if (page == m_question)
        showQuestion();
    if (moved || m_shownQuestion != shownBefore)
        fadeIn();
    // The preview is built on arrival at the done step; further changes while it is open do not
    // rebuild it.
    if (page == m_done && moved)
        showPreview();

    // Back is offered on the sliders and the questions, so neither the intro nor the done step has
    // it.
    m_back->setVisible(step.kind == Kind::Sliders || index.has_value());
    m_skip->setVisible(!done);
    m_primary->setText(step.kind == Kind::Intro ? QStringLiteral("Start")
                           : done               ? QStringLiteral("Save")
                                                : QStringLiteral("Next"));
    m_primary->setEnabled(m_model.canAdvance());
    // A new page starts at the top, not at the scroll position of the one before.
    if (moved)
        m_scroll->ensureVisible(0, 0);
}

void DecisionIntakeView::fadeIn()
{
    // The new step or question fades in; at once when motion is reduced.
    if (m_fade)
        m_fade->stop();
    // A fade stopped just above may have left the pages half transparent, so full opacity is
    // restored before returning.
    if (reduceMotion(this) || !isVisible()) {
        m_pagesOpacity->setOpacity(1);
        return;
    }
    auto *fade = new QVariantAnimation(this);
    fade->setDuration(int(Tokens::motionStandard.duration.count()));
    fade->setEasingCurve(Tokens::motionStandard.curve);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    connect(fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_pagesOpacity->setOpacity(value.toReal()); });
    // Remembered so that the next call can stop it; otherwise two fades would set the same opacity
    // in turn. Each one deletes itself when it stops.
    m_fade = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void DecisionIntakeView::showQuestion()
{
    const std::optional<IntakeItem> item = m_model.currentItem();
    const QString id = item ? item->id : QString();
    // `value` alone would give 0 for a question without an answer, which could pass for a real
    // option value. `contains` keeps "not answered" apart, and then no row is selected.
    const std::optional<double> chosen = item && m_model.answers().contains(id)
        ? std::optional(m_model.answers().value(id))
        : std::nullopt;
    // Rows are rebuilt only for a different question. A new answer to the same one keeps them, and
    // with them the keyboard focus.
    if (id != m_shownQuestion) {
        m_shownQuestion = id;
        // Deleting a widget also removes it from its layout, but the list still holds the dead
        // pointers and has to be cleared.
        qDeleteAll(m_optionRows);
        m_optionRows.clear();
        m_prompt->setText(item ? item->prompt : QString());
        if (item) {
            for (const IntakeItem::Option &option : item->options) {
                auto *row = new IntakeOptionRow(option.text, false, m_question);
                row->setObjectName(QStringLiteral("decisionIntake.option.")
                                   + QString::number(m_optionRows.size()));
                // Id and value are copied for the lambda, since `item` is gone when this method
                // returns.
                const QString questionId = item->id;
                const double value = option.value;
                connect(row, &QAbstractButton::clicked, this,
                        [this, questionId, value] { m_model.answer(questionId, value); });
                m_options->addWidget(row);
                // A child added to a parent that is already on screen starts out hidden.
                row->show();
                m_optionRows.append(row);
            }
        }
    }
    if (item) {
        for (qsizetype i = 0; i < m_optionRows.size(); ++i) {
            // The cast holds because the list is filled just above with this row type alone. Rows
            // and options were created in the same order, so they share an index.
            auto *row = static_cast<IntakeOptionRow *>(m_optionRows.at(i));
            // The exact comparison of doubles relies on the model keeping the option's value
            // unchanged.
            const bool selected = chosen && *chosen == item->options.at(i).value;
            // Only rows whose state differs are touched, in practice the old choice and the new
            // one.
            if (row->isChecked() != selected) {
                row->setChecked(selected);
                row->apply();
            }
        }
    }
    m_swap->setVisible(m_model.canSwap());
}

void DecisionIntakeView::showPreview()
{
    // Removes the entries of an earlier arrival at once, so old and new ones never stand together.
    clearLayout(*m_previewList, ClearedWidgets::DeleteNow);
    const QList<ProfileCompiler::Directive> directives = m_model.previewDirectives();
    for (const ProfileCompiler::Directive &directive : directives) {
        auto *entry = new QWidget(m_done);
        entry->setObjectName(QStringLiteral("decisionIntake.preview.")
                             + decisionAxisName(directive.axis));
        auto *lines = new QVBoxLayout(entry);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        lines->addWidget(intakeText(directive.text, Tokens::typeBody, Tokens::ink, entry));
        // Every provenance other than Inferred is presented as coming from a slider.
        lines->addWidget(intakeText(directive.provenance == ProfileCompiler::Provenance::Inferred
                                        ? QStringLiteral("from your answers")
                                        : QStringLiteral("from your slider"),
                                    Tokens::typeCaption, Tokens::inkTertiary, entry));
        m_previewList->addWidget(entry);
        entry->show();
    }
    // Exactly one of the two texts is visible: the footnote when there are directives, the
    // explanation when there are none.
    m_previewFootnote->setVisible(!directives.isEmpty());
    m_previewEmpty->setVisible(directives.isEmpty());
}
