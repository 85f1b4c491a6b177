/*
 * Draws the sign-in sheet and passes what the user does in it to an AuthSheetController, which
 * holds the step, the texts, the busy flag and the error. The build methods make the widgets up
 * front; render() then shows, hides, fills and enables them from the controller's state. It runs
 * on the controller's changed signal, after typing and at the end of applyStyle(). Typed text goes
 * to the controller first, whose copy is the one that counts. The first show starts the
 * preparation, and the controller's finished signal closes the dialog.
 */
#include "tallowin_auth_sheet.h"

#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/sheet_exit.h"
#include "ui/kit/tokens.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>

using AuthSheet::Field;
using AuthSheet::Step;

namespace {

const QString appLogoResource = QStringLiteral(":/auth/AppLogo.svg");

// Writes the alpha as a fraction with three decimals, so black at 0.45 becomes rgba(0, 0, 0,
// 0.450). The plain hex name of a QColor leaves the alpha out, and the field borders and the
// disabled button fill depend on it.
QString cssColor(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 3);
}

QPushButton *plainButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A label-and-spinner row inside a button, centred, spacing 8.
QLabel *buttonContent(QPushButton *button, TWLoader **spinner, const QString &text)
{
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    // Equal stretches at both ends centre the row. A hidden spinner takes no room in the layout,
    // so the title sits in the middle while idle and moves aside once the spinner shows.
    row->addStretch(1);
    *spinner = new TWLoader(TWLoader::Scale::Inline, std::nullopt, std::nullopt, button);
    (*spinner)->setAttribute(Qt::WA_TransparentForMouseEvents);
    (*spinner)->hide();
    row->addWidget(*spinner);
    auto *label = new QLabel(text, button);
    // The text can contain a provider's display name, which comes from data; plain text shows
    // markup characters in it literally.
    label->setTextFormat(Qt::PlainText);
    // The label covers part of the button, so it leaves presses and hovering to the button
    // beneath.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setFont(kitFont(Tokens::typeBody, QFont::DemiBold));
    row->addWidget(label);
    row->addStretch(1);
    button->setFixedHeight(40);
    // The button has no text of its own, only child widgets, so screen readers need the name set
    // here. The primary button starts with an empty one, which render() replaces together with its
    // title.
    button->setAccessibleName(text);
    // Return belongs to the fields: no button of the sheet is pressed by it.
    button->setAutoDefault(false);
    return label;
}

// A wrapped label asks for the height its text takes at the width it will have, so the column's
// fixed width never squeezes the controls around it.
void fitWrapped(QLabel *label, int width)
{
    // Measures the current text, so it must run after setText(). An empty text resets the minimum
    // to 0; otherwise a cleared error would go on holding the height of the last one.
    // heightForWidth() can answer -1, hence the floor of 0.
    label->setMinimumHeight(label->text().isEmpty() ? 0
                                                    : std::max(0, label->heightForWidth(width)));
}

QLineEdit *field(const QString &placeholder, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setFont(kitFont(Tokens::typeBody));
    edit->setFixedHeight(40);
    edit->setFrame(false);
    return edit;
}

} // namespace

// The controller is made before the body runs because the build methods connect to it. It is a
// child of the sheet and is destroyed with it, while `client` and `sleeper` are only borrowed and
// must outlive both.
TallowinAuthSheet::TallowinAuthSheet(HostedAuthClient &client, TallowinKit::Sleeper &sleeper,
                                     const QString &websiteHost, std::function<void()> onComplete,
                                     QWidget *parent)
    : QDialog(parent)
    , m_controller(
          new AuthSheetController(client, sleeper, websiteHost, std::move(onComplete), this))
{
    // Has to run before buildBrand() draws the logo: resources linked in from a static library may
    // not be found without it.
    Q_INIT_RESOURCE(auth);
    setObjectName(QStringLiteral("auth.sheet"));
    setWindowTitle(QStringLiteral("Sign In"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    // An explicit minimum height keeps the layout from raising the window's minimum by itself, so
    // fitHeight() has to do that whenever the content changes.
    setMinimumHeight(minimumSheetHeight);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(0);
    outer->addWidget(buildHeader());
    outer->addSpacing(12);
    outer->addStretch(1);
    auto *column = new QWidget(this);
    column->setFixedWidth(contentWidth);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(24);
    columnLayout->addWidget(buildBrand());
    m_stepContent = new QStackedWidget(column);
    m_stepContent->addWidget(buildLoading());
    m_stepContent->addWidget(buildForm());
    columnLayout->addWidget(m_stepContent);
    columnLayout->addWidget(buildFooter(), 0, Qt::AlignHCenter);
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    outer->addSpacing(24);

    connect(m_controller, &AuthSheetController::changed, this, &TallowinAuthSheet::render);
    // Closes with QDialog::done() and not with reject(), which is overridden below and would start
    // the exit again through finish().
    connect(m_controller, &AuthSheetController::finished, this,
            [this] { QDialog::done(QDialog::Accepted); });
    // Styles buttons that the build calls above create, so it can't move ahead of them.
    applyStyle();
    render();
}

TallowinAuthSheet::~TallowinAuthSheet() = default;

QWidget *TallowinAuthSheet::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    m_close = new QToolButton(header);
    m_close->setObjectName(QStringLiteral("auth.close"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setAutoRaise(true);
    m_close->setFixedSize(32, 32);
    m_close->setIconSize(QSize(12, 12));
    m_close->setCursor(Qt::PointingHandCursor);
    // Takes the same way out as reject(). The busy case needs no check here, since render()
    // disables this button while an operation runs.
    connect(m_close, &QToolButton::clicked, this,
            [this] { leaveSheet(*this, [this] { m_controller->finish(); }); });
    row->addWidget(m_close);
    return header;
}

QWidget *TallowinAuthSheet::buildBrand()
{
    auto *brand = new QWidget(this);
    auto *stack = new QVBoxLayout(brand);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    auto *logo = new QLabel(brand);
    logo->setFixedSize(96, 96);
    // Drawn once, for the pixel ratio the sheet has while it is being built.
    logo->setPixmap(appLogo(96, devicePixelRatioF()));
    logo->setAccessibleName(QString()); // decorative
    stack->addWidget(logo, 0, Qt::AlignHCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    m_title = new TWText(QString(), Tokens::typeTitle3, Tokens::ink, brand);
    m_title->setObjectName(QStringLiteral("auth.title"));
    m_title->setAlignment(Qt::AlignHCenter);
    m_subtitle = new TWText(QString(), Tokens::typeBody, Tokens::inkSecondary, brand);
    m_subtitle->setObjectName(QStringLiteral("auth.subtitle"));
    m_subtitle->setAlignment(Qt::AlignHCenter);
    m_subtitle->setWordWrap(true);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    stack->addLayout(titles);
    return brand;
}

QWidget *TallowinAuthSheet::buildLoading()
{
    m_loading = new QWidget(this);
    m_loading->setObjectName(QStringLiteral("auth.loading"));
    m_loading->setFixedHeight(64);
    auto *stack = new QVBoxLayout(m_loading);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    stack->addWidget(new TWLoader(TWLoader::Scale::Inline, std::nullopt, Tokens::accent, m_loading),
                     0, Qt::AlignHCenter);
    auto *text = new TWText(QStringLiteral("Preparing secure sign in…"), Tokens::typeBody,
                            Tokens::inkSecondary, m_loading);
    stack->addWidget(text, 0, Qt::AlignHCenter);
    return m_loading;
}

QWidget *TallowinAuthSheet::buildSocialSection()
{
    // Keeps the provider buttons and the "or" divider in one widget, so that render() can hide
    // them together. The buttons have a box of their own inside it, which rebuildSocialButtons()
    // can empty and refill without moving the divider.
    m_social = new QWidget(this);
    auto *stack = new QVBoxLayout(m_social);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    m_socialButtonBox = new QWidget(m_social);
    auto *buttons = new QVBoxLayout(m_socialButtonBox);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    stack->addWidget(m_socialButtonBox);
    auto *divider = new QHBoxLayout;
    divider->setSpacing(8);
    for (int i = 0; i < 2; ++i) {
        auto *line = new QWidget(m_social);
        line->setFixedHeight(1);
        // A plain QWidget paints no background unless this is set; the colour is the Window role
        // that applyStyle() puts in the line's palette.
        line->setAutoFillBackground(true);
        line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_dividerLines.append(line);
    }
    m_dividerText
        = new TWText(QStringLiteral("or"), Tokens::typeCaption, Tokens::inkTertiary, m_social);
    divider->addWidget(m_dividerLines[0], 1, Qt::AlignVCenter);
    divider->addWidget(m_dividerText);
    divider->addWidget(m_dividerLines[1], 1, Qt::AlignVCenter);
    stack->addLayout(divider);
    return m_social;
}

QWidget *TallowinAuthSheet::buildForm()
{
    m_form = new QWidget(this);
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);
    form->addWidget(buildSocialSection());

    m_notice = new QLabel(m_form);
    m_notice->setObjectName(QStringLiteral("auth.notice"));
    m_notice->setTextFormat(Qt::RichText);
    m_notice->setWordWrap(true);
    m_notice->setAlignment(Qt::AlignHCenter);
    m_notice->setOpenExternalLinks(true);
    m_notice->setFont(kitFont(Tokens::typeCaption));
    form->addWidget(m_notice);

    m_email = field(QStringLiteral("Email address"), m_form);
    m_password = field(QStringLiteral("Password"), m_form);
    m_password->setEchoMode(QLineEdit::Password);
    m_code = field(QString(), m_form);
    for (const auto &[edit, value] :
         {std::pair {m_email, Field::Identifier}, std::pair {m_password, Field::Password},
          std::pair {m_code, Field::Code}}) {
        // Lets eventFilter() see when a field gains the focus, by mouse, by Tab or from render().
        edit->installEventFilter(this);
        form->addWidget(edit);
        // The init capture copies `value` under its own name, because a structured binding can't
        // be captured directly before C++20.
        connect(edit, &QLineEdit::returnPressed, this,
                [this, value = value] { fieldReturned(value); });
    }
    // textEdited fires for the user's edits but not for setText(), so render() can write the
    // controller's text back without a loop. The controller's text setters ask for no redraw,
    // hence the explicit render(): it updates the primary button, which turns on with the first
    // character that isn't a space.
    connect(m_email, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_controller->setIdentifier(text);
        render();
    });
    connect(m_password, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_controller->setPassword(text);
        render();
    });
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_controller->setCode(text);
        render();
    });

    m_termsRow = new QWidget(m_form);
    auto *terms = new QHBoxLayout(m_termsRow);
    terms->setContentsMargins(0, 0, 0, 0);
    terms->setSpacing(6);
    m_terms = new QCheckBox(m_termsRow);
    m_terms->setObjectName(QStringLiteral("auth.agreeTerms"));
    m_terms->setAccessibleName(QStringLiteral("I agree to the Terms of Use and Privacy Policy."));
    // Unlike the text fields, nothing is redrawn from here; that is left to the controller's
    // changed signal.
    connect(m_terms, &QCheckBox::toggled, m_controller, &AuthSheetController::setAgreedToTerms);
    m_termsText = new QLabel(m_termsRow);
    m_termsText->setTextFormat(Qt::RichText);
    m_termsText->setWordWrap(true);
    m_termsText->setOpenExternalLinks(true);
    m_termsText->setFont(kitFont(Tokens::typeCaption));
    terms->addWidget(m_terms, 0, Qt::AlignTop);
    terms->addWidget(m_termsText, 1);
    form->addWidget(m_termsRow);

    m_errorRow = new QWidget(m_form);
    auto *error = new QHBoxLayout(m_errorRow);
    error->setContentsMargins(0, 0, 0, 0);
    error->setSpacing(6);
    auto *symbol = new TWSymbolView(QStringLiteral("exclamationmark.circle.fill"), 12, m_errorRow);
    symbol->setColor(Tokens::danger);
    m_error = new TWText(QString(), Tokens::typeCaption, Tokens::danger, m_errorRow);
    m_error->setObjectName(QStringLiteral("auth.error"));
    m_error->setWordWrap(true);
    error->addWidget(symbol, 0, Qt::AlignTop);
    error->addWidget(m_error, 1);
    form->addWidget(m_errorRow);

    m_primary = new QPushButton(m_form);
    m_primary->setObjectName(QStringLiteral("auth.submit"));
    m_primary->setCursor(Qt::PointingHandCursor);
    m_primaryTitle = buttonContent(m_primary, &m_primarySpinner, QString());
    connect(m_primary, &QPushButton::clicked, m_controller, &AuthSheetController::submit);
    form->addWidget(m_primary);

    m_back = plainButton(QStringLiteral("Back"), QStringLiteral("auth.back"), m_form);
    m_back->setFont(kitFont(Tokens::typeBody));
    connect(m_back, &QPushButton::clicked, m_controller, &AuthSheetController::backToIdentifier);
    form->addWidget(m_back, 0, Qt::AlignHCenter);

    m_switchRow = new QWidget(m_form);
    auto *switchRow = new QHBoxLayout(m_switchRow);
    switchRow->setContentsMargins(0, 0, 0, 0);
    switchRow->setSpacing(4);
    m_switchPrompt = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary, m_switchRow);
    m_switchLink = plainButton(QString(), QStringLiteral("auth.switchMode"), m_switchRow);
    m_switchLink->setFont(kitFont(Tokens::typeCaption, QFont::DemiBold));
    // The link has two meanings, chosen at the moment of the click: on Identifier it passes true
    // and leads to sign-up, on SignUpDetails it passes false and leads back to sign-in. render()
    // words the link by the same test.
    connect(m_switchLink, &QPushButton::clicked, this,
            [this] { m_controller->switchMode(m_controller->step() == Step::Identifier); });
    switchRow->addStretch(1);
    switchRow->addWidget(m_switchPrompt);
    switchRow->addWidget(m_switchLink);
    switchRow->addStretch(1);
    form->addWidget(m_switchRow);
    return m_form;
}

QWidget *TallowinAuthSheet::buildFooter()
{
    auto *footer = new QWidget(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto *lock = new TWSymbolView(QStringLiteral("lock.fill"), 11, footer);
    lock->setColor(Tokens::inkTertiary);
    row->addWidget(lock);
    row->addWidget(new TWText(QStringLiteral("Secure authentication by Clerk"), Tokens::typeBadge,
                              Tokens::inkTertiary, footer));
    return footer;
}

QPixmap TallowinAuthSheet::appLogo(int side, qreal devicePixelRatio)
{
    // Repeated from the constructor, so that drawing the logo doesn't depend on a sheet having
    // been built first.
    Q_INIT_RESOURCE(auth);
    // The pixmap is made in device pixels: side 96 at a ratio of 2 gives 192 by 192, and the logo
    // is drawn across that full size.
    QPixmap pixmap(QSize(side, side) * devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(appLogoResource);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
    painter.end();
    // Set after painting on purpose. With the ratio already in place the painter would count in
    // logical units, and at a ratio of 2 the 192-wide target would cover twice the pixmap and be
    // cut off. Now the finished image shows at 96.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QString TallowinAuthSheet::legalText(const QString &prefix, const QUrl &terms, const QUrl &privacy)
{
    const auto link = [](const QUrl &url, const QString &text) {
        // Both values go into a single arg() call, which replaces the two markers in one pass.
        // With chained calls, a percent escape in the encoded address could be taken for a marker.
        // The address and the text are HTML-escaped because the result is shown as rich text.
        return QStringLiteral("<a href=\"%1\" style=\"text-decoration:none\">%2</a>")
            .arg(QString::fromUtf8(url.toEncoded()).toHtmlEscaped(), text.toHtmlEscaped());
    };
    return prefix.toHtmlEscaped() + link(terms, QStringLiteral("Terms of Use"))
        + QStringLiteral(" and ") + link(privacy, QStringLiteral("Privacy Policy"))
        + QStringLiteral(".");
}

// Reads the buttons from the widget tree instead of a list of its own, so the result is right as
// soon as a button is added or deleted. They come in the order they were made, which is that of
// the providers.
QList<QPushButton *> TallowinAuthSheet::socialButtons() const
{
    return m_socialButtonBox->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
}

QLabel *TallowinAuthSheet::errorLine() const
{
    return m_error;
}

QLabel *TallowinAuthSheet::titleLabel() const
{
    return m_title;
}

QLabel *TallowinAuthSheet::subtitleLabel() const
{
    return m_subtitle;
}

// Replaces the provider buttons and the two maps that go with them. The maps are keyed by button
// pointer, so they are cleared along with the buttons and hold no entry for a deleted one.
void TallowinAuthSheet::rebuildSocialButtons()
{
    // Deleted at once and not with deleteLater(): until they are gone, socialButtons() would still
    // return the old buttons to applyStyle() and render().
    for (QPushButton *button : socialButtons())
        delete button;
    m_socialKeys.clear();
    m_socialSpinners.clear();
    // Must be stored before applyStyle() at the end, which calls render() again. That inner
    // render() compares this list with the controller's, finds them equal and doesn't rebuild a
    // second time.
    m_shownProviders = m_controller->socialProviders();
    for (const HostedAuth::SocialProvider &provider : std::as_const(m_shownProviders)) {
        auto *button = new QPushButton(m_socialButtonBox);
        button->setObjectName(QStringLiteral("auth.social.") + provider.key);
        button->setCursor(Qt::PointingHandCursor);
        TWLoader *spinner = nullptr;
        buttonContent(button, &spinner, QStringLiteral("Continue with ") + provider.displayName);
        m_socialKeys.insert(button, provider.key);
        m_socialSpinners.insert(button, spinner);
        // Captures the provider by value, since the loop variable refers into m_shownProviders,
        // which the next rebuild replaces.
        connect(button, &QPushButton::clicked, m_controller,
                [this, provider] { m_controller->continueWithProvider(provider); });
        m_socialButtonBox->layout()->addWidget(button);
    }
    m_socialButtonBox->layout()->invalidate();
    m_socialButtonBox->updateGeometry();
    applyStyle();
}

// Brings the widgets in line with the controller and can be called at any time after construction,
// as often as needed. Visibility and enabled states are set before the focus is moved, because a
// hidden or disabled field is not given the focus, and the height is fitted last, when the texts
// and visible rows are settled.
void TallowinAuthSheet::render()
{
    const AuthSheetController &c = *m_controller;
    const Step step = c.step();
    const bool working = c.isWorking();
    m_title->setText(AuthSheet::title(step));
    m_subtitle->setText(AuthSheet::subtitle(step, c.identifier()));
    m_stepContent->setCurrentWidget(step == Step::Loading ? m_loading : m_form);
    m_close->setEnabled(!working);

    // The sizes are compared first because this form of std::equal reads as many elements from the
    // second list as the first one has. Buttons are rebuilt only on a real difference, which keeps
    // them, and a focus on them, through ordinary redraws.
    if (m_shownProviders.size() != c.socialProviders().size()
        || !std::equal(m_shownProviders.cbegin(), m_shownProviders.cend(),
                       c.socialProviders().cbegin()))
        rebuildSocialButtons();
    m_social->setVisible(step == Step::Identifier && !c.socialProviders().isEmpty());
    for (QPushButton *button : socialButtons()) {
        button->setEnabled(!working);
        // Only the button whose provider is being used spins; without an active provider the
        // condition is false for them all.
        m_socialSpinners.value(button)->setVisible(
            c.activeOAuthProvider() && c.activeOAuthProvider()->key == m_socialKeys.value(button));
    }
    m_notice->setVisible(step == Step::Identifier);
    m_notice->setText(legalText(QStringLiteral("By continuing, you agree to the "), c.termsURL(),
                                c.privacyURL()));

    const bool emailShown
        = step == Step::Identifier || step == Step::Password || step == Step::SignUpDetails;
    m_email->setVisible(emailShown);
    // On the password step the address stays visible to show which account the password is for,
    // but it can't be edited; Back leads to the step where it can.
    m_email->setReadOnly(step == Step::Password);
    m_email->setEnabled(step != Step::Password);
    // The object name marks the field only while it serves as the sign-in identifier, so a lookup
    // for "auth.identifier" finds nothing on the password and sign-up steps. The code field below
    // follows the same pattern and has no name during sign-up.
    m_email->setObjectName(step == Step::Identifier ? QStringLiteral("auth.identifier")
                                                    : QString());
    // setText() moves the cursor to the end and drops the undo history, so it is called only when
    // the texts differ. While the user types, the controller already holds the same text and the
    // cursor stays where it is.
    if (m_email->text() != c.identifier())
        m_email->setText(c.identifier());
    m_password->setVisible(step == Step::Password || step == Step::SignUpDetails);
    if (m_password->text() != c.password())
        m_password->setText(c.password());
    m_code->setVisible(AuthSheet::showsCodeField(step));
    m_code->setPlaceholderText(AuthSheet::codePlaceholder(step));
    m_code->setObjectName(AuthSheet::isSignInCodeStep(step) ? QStringLiteral("auth.code")
                                                            : QString());
    if (m_code->text() != c.code())
        m_code->setText(c.code());

    m_termsRow->setVisible(step == Step::SignUpDetails);
    m_termsText->setText(
        legalText(QStringLiteral("I agree to the "), c.termsURL(), c.privacyURL()));
    m_terms->setEnabled(!working);
    m_termsText->setEnabled(!working);
    if (m_terms->isChecked() != c.agreedToTerms()) {
        // toggled also fires for setChecked(), so without the blocker this redraw would call
        // setAgreedToTerms() as if the user had clicked.
        const QSignalBlocker blocker(m_terms);
        m_terms->setChecked(c.agreedToTerms());
    }

    m_errorRow->setVisible(c.errorMessage().has_value());
    m_error->setText(c.errorMessage().value_or(QString()));
    fitWrapped(m_subtitle, contentWidth);
    fitWrapped(m_notice, contentWidth);
    // The text shares its row with a symbol of 12 and a spacing of 6, which leaves contentWidth
    // less 18. The numbers repeat those in buildForm() and have to change with them; the same
    // holds for the 6 in the next line.
    fitWrapped(m_error, contentWidth - 12 - 6);
    fitWrapped(m_termsText, contentWidth - m_terms->sizeHint().width() - 6);

    const std::optional<QString> primaryTitle = AuthSheet::primaryButtonTitle(step);
    m_primary->setVisible(primaryTitle.has_value());
    m_primaryTitle->setText(primaryTitle.value_or(QString()));
    m_primary->setAccessibleName(primaryTitle.value_or(QString()));
    m_primarySpinner->setVisible(working);
    m_primary->setEnabled(!c.isSubmitDisabled());

    m_back->setVisible(step != Step::Identifier && step != Step::Loading);
    m_back->setEnabled(!working);
    m_switchRow->setVisible(step == Step::Identifier || step == Step::SignUpDetails);
    m_switchPrompt->setText(step == Step::Identifier ? QStringLiteral("New to Tallowin?")
                                                     : QStringLiteral("Already have an account?"));
    m_switchLink->setText(step == Step::Identifier ? QStringLiteral("Create account")
                                                   : QStringLiteral("Sign in"));
    m_switchLink->setEnabled(!working);

    // Focus moves only when an operation asks for another field.
    if (c.focusedField() != m_appliedFocus) {
        // Stored before the field is tried, so one request leads to one attempt: later redraws
        // with the same value leave the focus where the user has put it.
        m_appliedFocus = c.focusedField();
        QLineEdit *target = nullptr;
        if (m_appliedFocus == Field::Identifier)
            target = m_email;
        else if (m_appliedFocus == Field::Password)
            target = m_password;
        else if (m_appliedFocus == Field::Code)
            target = m_code;
        if (target && target->isVisible() && target->isEnabled())
            target->setFocus(Qt::OtherFocusReason);
    }
    styleField(m_email, Field::Identifier);
    styleField(m_password, Field::Password);
    styleField(m_code, Field::Code);
    fitHeight();
}

bool TallowinAuthSheet::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    // A step shows other controls: the sheet grows to hold them.
    if (event->type() == QEvent::LayoutRequest)
        fitHeight();
    return handled;
}

// Works out the height from the layout and runs both at the end of render() and on layout
// requests, since a change inside the content may arrive after render() has returned.
void TallowinAuthSheet::fitHeight()
{
    // At least 500 high, and never shorter than what the step shows.
    layout()->invalidate();
    // Recomputes the layout now. The measurements below would otherwise still describe the rows of
    // the step before.
    layout()->activate();
    // Wrapped texts need their height at the sheet's fixed width.
    const int content = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                      : layout()->totalMinimumSize().height();
    // With a floor of 500, content that needs 560 gives 560, and content that needs 430 gives 500.
    const int needed
        = std::max({minimumSheetHeight, content, layout()->totalMinimumSize().height()});
    // Written only when it differs, so a layout request that changes nothing ends here instead of
    // causing another.
    if (minimumHeight() != needed)
        setMinimumHeight(needed);
    // The sheet is only ever enlarged here. After a step that needed 560, one that needs 500
    // lowers the minimum but leaves the window at 560, so it doesn't jump while the user goes back
    // and forth.
    if (height() < needed)
        resize(width(), needed);
}

// The accent border follows the controller's focused field and not the widget's own focus. Because
// the colours are resolved at each call, render() also picks up a changed palette here.
void TallowinAuthSheet::styleField(QLineEdit *edit, Field focusValue)
{
    const QColor border = m_controller->focusedField() == focusValue
        ? Tokens::accent.resolve(this)
        : withAlpha(Tokens::hairline.resolve(this), 0.7);
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid "
                                       "%3; border-radius: 12px; padding: 0 12px; }")
                            .arg(cssColor(Tokens::surface.resolve(this)),
                                 cssColor(Tokens::ink.resolve(this)), cssColor(border)));
}

void TallowinAuthSheet::paintEvent(QPaintEvent *)
{
    // The colour is resolved at each paint, so a palette change needs no further work for the
    // background.
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::card.resolve(this));
}

void TallowinAuthSheet::applyStyle()
{
    const QColor accent = Tokens::accent.resolve(this);
    // The style sheet also reaches the button's children, so its QLabel rule colours the title,
    // which is a label inside the button and not the button's own text.
    m_primary->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: none; border-radius: 8px; }"
                       "QPushButton:pressed { background: %2; }"
                       "QPushButton:disabled { background: %3; }"
                       "QLabel { color: white; }")
            .arg(cssColor(accent), cssColor(accent.darker(115)),
                 cssColor(withAlpha(accent, 0.45))));
    const QString bordered
        = QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 8px; }"
                         "QPushButton:pressed { background: %3; }"
                         "QLabel { color: %4; }")
              .arg(cssColor(Tokens::cardRaised.resolve(this)),
                   cssColor(Tokens::hairline.resolve(this)),
                   cssColor(Tokens::surface.resolve(this)), cssColor(Tokens::ink.resolve(this)));
    // New buttons start without a style, which is why rebuildSocialButtons() ends by calling this
    // method.
    for (QPushButton *button : socialButtons())
        button->setStyleSheet(bordered);
    m_back->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
            .arg(cssColor(Tokens::inkSecondary.resolve(this))));
    m_switchLink->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; background: transparent; "
                       "padding: 0; }")
            .arg(cssColor(accent)));
    m_close->setIcon(kitIcon(QStringLiteral("xmark"), 24, Tokens::inkSecondary));
    for (QWidget *line : std::as_const(m_dividerLines)) {
        // Changes a single role in a copy of the line's palette and keeps the others as they are.
        QPalette p = line->palette();
        p.setColor(QPalette::Window, withAlpha(Tokens::hairline.resolve(this), 0.7));
        line->setPalette(p);
    }
    // Rich-text links take the palette's link colour; the text around them the secondary ink.
    for (QLabel *legal : {m_notice, m_termsText}) {
        QPalette p = legal->palette();
        p.setColor(QPalette::WindowText, Tokens::inkSecondary.resolve(this));
        p.setColor(QPalette::Link, accent);
        legal->setPalette(p);
    }
    // The text fields get their colours from styleField() in render(), so restyling isn't complete
    // without it.
    if (m_email)
        render();
}

void TallowinAuthSheet::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // applyStyle() sets palettes and style sheets on child widgets, not on the sheet, so its own
    // changes don't come back here as another palette change. The m_primary test holds back events
    // that arrive before the form exists.
    if ((event->type() == QEvent::PaletteChange
         || event->type() == QEvent::ApplicationPaletteChange)
        && m_primary)
        applyStyle();
}

// Only watches: the event is passed on to the base class in each case, so the field still receives
// it. A loss of focus isn't reported, so moving to a button leaves the last field marked as
// focused.
bool TallowinAuthSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_email)
            m_controller->setFocusedField(Field::Identifier);
        else if (watched == m_password)
            m_controller->setFocusedField(Field::Password);
        else if (watched == m_code)
            m_controller->setFocusedField(Field::Code);
        // Marks the focus the user chose as already applied, so the next render() doesn't take it
        // for a request from an operation and set it again.
        m_appliedFocus = m_controller->focusedField();
    }
    return QDialog::eventFilter(watched, event);
}

// Chooses by field and step together, since one field serves several steps: Return in the password
// field signs in on Password and creates the account on SignUpDetails. Pairs without an operation
// do nothing, such as Return in the address field during sign-up.
void TallowinAuthSheet::fieldReturned(Field returned)
{
    const Step step = m_controller->step();
    switch (returned) {
    case Field::Identifier:
        if (step == Step::Identifier)
            m_controller->submitIdentifier();
        return;
    case Field::Password:
        if (step == Step::Password)
            m_controller->submitPassword();
        else if (step == Step::SignUpDetails)
            m_controller->createAccount();
        return;
    case Field::Code:
        if (AuthSheet::isSignInCodeStep(step))
            m_controller->verifyCode();
        else if (step == Step::SignUpEmailCode)
            m_controller->verifySignUpCode();
        return;
    }
}

void TallowinAuthSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_prepared)
        return;
    // A dialog can be shown again after being hidden, and the preparation must not start a second
    // time. The flag is set before the call because the coroutine begins to run inside it.
    m_prepared = true;
    // The returned task is dropped on purpose: a QCoro task starts at once and goes on without its
    // handle, reporting back through the controller's signals.
    m_controller->prepareSignIn();
}

// Qt calls this for Escape and, through the dialog's close event, for the window's own close
// button. Since the base method isn't called here, the dialog stays visible during an operation,
// and Qt then ignores the close request.
void TallowinAuthSheet::reject()
{
    // No dismissal while an operation runs; Escape then only ends a browser wait.
    if (m_controller->isWorking()) {
        m_controller->cancelBrowserWait();
        return;
    }
    leaveSheet(*this, [this] { m_controller->finish(); });
}
