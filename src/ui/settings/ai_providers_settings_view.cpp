/*
 * Lists a card for each registered inference provider and keeps the cards in step with their
 * connection state. Cards with a key relay edits and clicks as signals to one shared
 * ProviderKeysViewModel, whose changed signal comes back through refresh() to the card of that id.
 * The local Ollama card has no key, so the view runs its test in testOllama() and keeps its state
 * in m_ollamaState. The embedded provider gets a separate card type that is not in m_cards, so
 * refresh() passes it by. Endpoint edits go straight to the preferences.
 */
#include "ai_providers_settings_view.h"

#include "agents/providers/embedded_model_manager.h"
#include "agents/providers/inference_provider.h"
#include "api/credentials/provider_key_store.h"
#include "foundation/settings/app_preferences.h"
#include "settings_primitives.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/settings/models/embedded_models_view_model.h"
#include "ui/settings/models/provider_keys_view_model.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The cards' frame: the card surface, 16 px continuous corners, a 65 % border.
void paintCardFrame(QWidget *card)
{
    QPainter p(card);
    p.setRenderHint(QPainter::Antialiasing);
    QColor border = Tokens::hairline.resolve(card);
    // Replaces the resolved colour's own alpha on a local copy, so the shared token stays as it
    // is.
    border.setAlphaF(0.65);
    p.setPen(QPen(border, 1));
    p.setBrush(Tokens::card.resolve(card));
    p.drawRoundedRect(QRectF(card->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

// The 40 px icon tile, its symbol tinted and its fill the tint at 12 %.
class IconTile final : public QWidget
{
public:
    IconTile(QString symbol, DynamicColor tint, QWidget *parent)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
        , m_tint(std::move(tint))
    {
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_tint.resolve(this);
        fill.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 12, 12);
        // An 18 px symbol in a 40 px tile leaves 22 px, so an offset of 11 centres it. The device
        // pixel ratio goes along so that the pixmap can match dense screens.
        p.drawPixmap(QRect(11, 11, 18, 18),
                     kitIconPixmap(m_symbol, 18, m_tint.resolve(this), devicePixelRatioF()));
    }

private:
    QString m_symbol;
    DynamicColor m_tint;
};

// Tints the tile of the cloud cards, where local ones take the accent colour.
const DynamicColor skyBlue {"#64D2FF", "#0A84FF"};

// The header row: tile, name with its kind pill, subtitle, then what sits at the end.
QHBoxLayout *cardHeader(QWidget *card, const QString &symbol, const DynamicColor &tint,
                        const QString &name, const QString &kindLabel, const QString &subtitle)
{
    // Returned without a parent: the caller appends its trailing widget and then hands the layout
    // to its column, which takes ownership. The widgets are children of the card from the start.
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new IconTile(symbol, tint, card), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    auto *title = new TWText(name, Tokens::typeBodyLarge, Tokens::ink, card);
    title->setWeight(QFont::DemiBold);
    title->setObjectName(QStringLiteral("settings.providerName"));
    first->addWidget(title);
    first->addWidget(new TWStatusPill(kindLabel, TWStatus::Neutral, card));
    first->addStretch();
    titles->addLayout(first);
    titles->addWidget(makeSettingsText(subtitle, Tokens::typeCaption, Tokens::inkSecondary, card));
    // The titles take all the spare width, which pushes whatever the caller adds next to the right
    // edge.
    header->addLayout(titles, 1);
    header->addSpacing(12);
    return header;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    return new TWText(text, Tokens::typeBadge, Tokens::inkTertiary, parent);
}

} // namespace

ProviderSettingsCard::ProviderSettingsCard(Parts parts, QWidget *parent)
    : QWidget(parent)
    , m_id(parts.descriptor.id)
{
    setObjectName(QStringLiteral("settings.provider.") + m_id);
    const ProviderDescriptor &descriptor = parts.descriptor;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    const bool local = descriptor.kind == ProviderKind::Local;
    // The kind pill already says where the provider runs, so " (local)" is cut from a copy of the
    // name: "Example (local)" is shown as "Example".
    QHBoxLayout *header = cardHeader(
        this,
        m_id == InferenceProviders::ollamaId ? QStringLiteral("bolt.horizontal.circle")
                                             : QStringLiteral("cloud"),
        local ? Tokens::accent : skyBlue,
        QString(descriptor.displayName).remove(QStringLiteral(" (local)")),
        local ? QStringLiteral("On this computer") : QStringLiteral("Cloud"), parts.subtitle);
    m_pill = new TWStatusPill({}, TWStatus::Neutral, this);
    m_pill->setObjectName(QStringLiteral("settings.providerState"));
    header->addWidget(m_pill, 0, Qt::AlignTop);
    column->addLayout(header);

    // The endpoint is a pair of functions: the first reads the stored address once to fill the
    // field, the second stores each edit.
    if (parts.endpoint) {
        auto *block = new QVBoxLayout;
        block->setSpacing(4);
        block->addWidget(caption(QStringLiteral("Endpoint"), this));
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        m_endpoint = new QLineEdit(parts.endpoint->first(), this);
        m_endpoint->setObjectName(QStringLiteral("settings.providerEndpoint"));
        m_endpoint->setPlaceholderText(
            descriptor.defaultBaseURL.value_or(QStringLiteral("Endpoint")));
        // Every keystroke is stored as typed; clearing stores the empty text.
        const auto write = parts.endpoint->second;
        // textEdited reports the user's edits but not setText(). The writer is captured by value
        // because parts is gone once the constructor returns.
        connect(m_endpoint, &QLineEdit::textEdited, this,
                [write](const QString &text) { write(text); });
        row->addWidget(m_endpoint, 1);
        // This button sits in the endpoint row, so an action given without an endpoint produces no
        // button.
        if (parts.action) {
            m_action = new QPushButton(QStringLiteral("Test connection"), this);
            m_action->setObjectName(QStringLiteral("settings.providerTestLocal"));
            m_action->setAutoDefault(false);
            connect(m_action, &QPushButton::clicked, this, *parts.action);
            row->addWidget(m_action);
        }
        block->addLayout(row);
        column->addLayout(block);
    }

    // Cards without a credential never create these widgets, which is why showCredential() tests
    // m_key before doing anything.
    if (parts.hasCredential) {
        auto *block = new QVBoxLayout;
        block->setSpacing(4);
        block->addWidget(caption(QStringLiteral("API key"), this));
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        m_key = new QLineEdit(this);
        m_key->setObjectName(QStringLiteral("settings.providerKey"));
        m_key->setEchoMode(QLineEdit::Password);
        row->addWidget(m_key, 1);
        m_save = new QPushButton(QStringLiteral("Save"), this);
        m_save->setObjectName(QStringLiteral("settings.providerSave"));
        row->addWidget(m_save);
        block->addLayout(row);
        auto *second = new QHBoxLayout;
        second->setSpacing(8);
        m_test = new QPushButton(QStringLiteral("Test connection"), this);
        m_test->setObjectName(QStringLiteral("settings.providerTest"));
        second->addWidget(m_test);
        m_remove = new QPushButton(QStringLiteral("Remove key"), this);
        m_remove->setObjectName(QStringLiteral("settings.providerRemove"));
        m_remove->setFlat(true);
        tintSettingsButton(m_remove, Tokens::danger, false);
        second->addWidget(m_remove);
        second->addStretch();
        block->addLayout(second);
        column->addLayout(block);
        // Keeps Enter in a field from pressing one of these buttons when the pane is placed in a
        // dialog.
        for (QPushButton *button : {m_save, m_test, m_remove})
            button->setAutoDefault(false);
        // The card only relays. Typed text leaves here as a draft and comes back through
        // showCredential(), which also decides what the buttons allow.
        connect(m_key, &QLineEdit::textEdited, this, &ProviderSettingsCard::draftEdited);
        connect(m_save, &QPushButton::clicked, this, &ProviderSettingsCard::saveClicked);
        connect(m_remove, &QPushButton::clicked, this, &ProviderSettingsCard::removeClicked);
        connect(m_test, &QPushButton::clicked, this, &ProviderSettingsCard::testClicked);
    }

    // Symbol and text share one holder, so show() can hide the whole line when a state has no
    // detail.
    m_detail = new QWidget(this);
    auto *detail = new QHBoxLayout(m_detail);
    detail->setContentsMargins(0, 0, 0, 0);
    detail->setSpacing(6);
    m_detailSymbol = new TWSymbolView(QStringLiteral("info.circle"), 12, m_detail);
    detail->addWidget(m_detailSymbol, 0, Qt::AlignTop);
    m_detailText = makeSettingsText({}, Tokens::typeCaption, Tokens::inkSecondary, m_detail);
    m_detailText->setObjectName(QStringLiteral("settings.providerDetail"));
    detail->addWidget(m_detailText, 1);
    column->addWidget(m_detail);
}

void ProviderSettingsCard::show(const ProviderConnectionState &state)
{
    m_pill->setStatus(state.pillLabel(), state.pillStatus());
    // Only a running check blocks the button; after any outcome, failure included, the test can be
    // started again.
    if (m_action)
        m_action->setEnabled(state.kind() != ProviderConnectionState::Kind::Checking);
    const std::optional<QString> detail = state.detail();
    m_detail->setVisible(detail.has_value());
    // Leaves the old symbol and text in place, which does no harm while their holder is hidden,
    // and guards the dereference at the end.
    if (!detail)
        return;
    // One colour serves symbol and text; any tone other than success or warning falls to the
    // secondary ink.
    const DynamicColor &tone = state.detailTone() == ProviderConnectionState::Tone::Success
        ? Tokens::success
        : state.detailTone() == ProviderConnectionState::Tone::Warning ? Tokens::warning
                                                                       : Tokens::inkSecondary;
    m_detailSymbol->setSymbol(state.detailSymbol());
    m_detailSymbol->setColor(tone);
    m_detailText->setColor(tone);
    m_detailText->setText(*detail);
}

void ProviderSettingsCard::showCredential(const QString &draft, bool saved, bool canSave,
                                          bool canTest, bool busy)
{
    if (!m_key)
        return;
    // Setting the text moves the cursor to the end, so writing back what the user has just typed
    // would break editing in the middle of a key. If the field and the draft both hold "abc",
    // nothing is touched; a draft changed elsewhere, such as an emptied one, is written.
    if (m_key->text() != draft)
        m_key->setText(draft);
    m_key->setPlaceholderText(saved ? QStringLiteral("Saved — enter a new key to replace")
                                    : QStringLiteral("Paste your API key"));
    m_save->setEnabled(canSave);
    // A busy provider blocks only a further test here; saving depends on canSave alone.
    m_test->setEnabled(canTest && !busy);
    // Without a saved key there is nothing to remove, so the button is hidden and not just
    // disabled.
    m_remove->setVisible(saved);
}

void ProviderSettingsCard::paintEvent(QPaintEvent *)
{
    paintCardFrame(this);
}

EmbeddedProviderCard::EmbeddedProviderCard(const ProviderDescriptor &descriptor,
                                           EmbeddedModelManager &models, QWidget *parent)
    : QWidget(parent)
    , m_model(std::make_unique<EmbeddedModelsViewModel>(models))
{
    setObjectName(QStringLiteral("settings.provider.") + descriptor.id);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    QHBoxLayout *header
        = cardHeader(this, QStringLiteral("cpu"), Tokens::accent, descriptor.displayName,
                     QStringLiteral("On this computer"), EmbeddedModelsViewModel::subtitle);
    // Takes the place at the end of the header where the other cards show their state pill.
    auto *note = new TWText(EmbeddedModelsViewModel::unavailableNote, Tokens::typeCaption,
                            Tokens::inkTertiary, this);
    note->setObjectName(QStringLiteral("settings.embeddedUnavailable"));
    header->addWidget(note, 0, Qt::AlignTop);
    column->addLayout(header);
}

// Destroying m_model needs the complete view-model type, which is included here.
EmbeddedProviderCard::~EmbeddedProviderCard() = default;

void EmbeddedProviderCard::paintEvent(QPaintEvent *)
{
    paintCardFrame(this);
}

void EmbeddedProviderCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Asked for at every showing and not just the first, so the model is read again when the user
    // returns to the pane.
    m_model->reload();
}

// The view model is built from m_services and not from the parameter, which has been moved from by
// then, so m_services has to be initialised before m_keys.
AIProvidersSettingsView::AIProvidersSettingsView(Services services, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_keys(std::make_unique<ProviderKeysViewModel>(m_services.keys, m_services.factory,
                                                     m_services.preferences))
{
    setObjectName(QStringLiteral("settings.pane.aiProviders"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *pane = new SettingsPane({QStringLiteral("Models"), SettingsScope::ThisMac,
                                   QStringLiteral("The runtimes that answer — local and cloud."),
                                   std::nullopt, true},
                                  this);
    layout->addWidget(pane);
    auto *group = new SettingsGroup(
        {QStringLiteral("Inference providers"),
         QStringLiteral("Provider settings are personal and stored only on this computer. Local "
                        "runtimes keep inference on your device; cloud providers use their own "
                        "service."),
         nullptr},
        pane);
    group->contentLayout()->setSpacing(12);
    // The endpoint functions capture this pointer and outlast the constructor, so the preferences
    // have to live as long as the cards.
    AppPreferences *preferences = &m_services.preferences;
    for (const ProviderDescriptor &descriptor : ProviderDescriptor::registry()) {
        // Copied because the connections below keep the id long after the loop has moved on.
        const QString id = descriptor.id;
        if (id == InferenceProviders::embeddedId) {
            group->addWidget(new EmbeddedProviderCard(descriptor, m_services.models, group));
            continue;
        }
        // Starts as the plain cloud case, with a key but neither endpoint nor action; the branches
        // below change only what differs.
        ProviderSettingsCard::Parts parts {descriptor, {}, std::nullopt, std::nullopt, true};
        if (id == InferenceProviders::ollamaId) {
            parts.subtitle
                = QStringLiteral("Private, local reasoning through your Ollama runtime.");
            parts.endpoint
                = {[preferences] { return preferences->ollamaBaseURL(); },
                   [preferences](const QString &url) { preferences->setOllamaBaseURL(url); }};
            // The empty continuation is enough because testOllama() updates the card itself.
            parts.action = [this] { QCoro::connect(testOllama(), this, [] {}); };
            parts.hasCredential = false;
        } else if (id == InferenceProviders::ollamaCloudId) {
            // This provider has both an endpoint and a key. It sets no action, so its only test
            // button is the one in the key block.
            parts.subtitle = QStringLiteral(
                "Hosted Ollama models over the cloud API, with a key in the system keyring.");
            parts.endpoint
                = {[preferences] { return preferences->ollamaCloudBaseURL(); },
                   [preferences](const QString &url) { preferences->setOllamaCloudBaseURL(url); }};
        } else {
            parts.subtitle
                = QStringLiteral("Use hosted models with a key stored in the system keyring.");
        }
        auto *card = new ProviderSettingsCard(std::move(parts), group);
        m_cards << card;
        group->addWidget(card);
        ProviderKeysViewModel *keys = m_keys.get();
        // Connected for every card in this loop; the local Ollama card has no key widgets, so
        // these signals stay silent there.
        connect(card, &ProviderSettingsCard::draftEdited, keys,
                [keys, id](const QString &text) { keys->setDraft(id, text); });
        connect(card, &ProviderSettingsCard::saveClicked, keys, [keys, id] { keys->save(id); });
        connect(card, &ProviderSettingsCard::removeClicked, keys, [keys, id] { keys->remove(id); });
        connect(card, &ProviderSettingsCard::testClicked, keys, [keys, id] { keys->test(id); });
        // Fills the card for the first time, since the changed signal is connected only after the
        // loop. The card has to be in m_cards already, or card() would not find it.
        refresh(id);
    }
    pane->addContent(group);
    connect(m_keys.get(), &ProviderKeysViewModel::changed, this, &AIProvidersSettingsView::refresh);
}

AIProvidersSettingsView::~AIProvidersSettingsView() = default;

ProviderSettingsCard *AIProvidersSettingsView::card(const QString &providerId) const
{
    for (ProviderSettingsCard *card : m_cards) {
        if (card->providerId() == providerId)
            return card;
    }
    // Reached for the embedded provider, whose card is not kept in the list, and for any unknown
    // id; callers have to expect null.
    return nullptr;
}

void AIProvidersSettingsView::refresh(const QString &providerId)
{
    ProviderSettingsCard *shown = card(providerId);
    if (!shown)
        return;
    // The key view model is not asked about this provider: its state belongs to the view, and it
    // has no credential row to fill.
    if (providerId == InferenceProviders::ollamaId) {
        shown->show(m_ollamaState);
        return;
    }
    shown->show(m_keys->state(providerId));
    shown->showCredential(m_keys->draft(providerId), m_keys->isSaved(providerId),
                          m_keys->canSave(providerId), m_keys->canTest(providerId),
                          m_keys->isBusy(providerId));
}

QCoro::Task<> AIProvidersSettingsView::testOllama()
{
    // The view may be closed while the probe is under way, and the coroutine does not keep it
    // alive.
    QPointer<AIProvidersSettingsView> self(this);
    m_ollamaState = ProviderConnectionState::checking();
    // Showing the checking state disables the test button, so a second click cannot start another
    // probe alongside this one.
    refresh(InferenceProviders::ollamaId);
    // No key is passed, and the address is read at this moment. As each edit is stored when typed,
    // the probe uses what the field shows, even if it was changed just before the click.
    std::shared_ptr<InferenceProvider> provider = m_services.factory.make(
        InferenceProviders::ollamaId, std::nullopt, m_services.preferences.ollamaBaseURL());
    // The provider and the task are named locals, so both stay in the coroutine's frame until the
    // answer arrives.
    QCoro::Task<ProviderConnectionState> probing = probeConnection(provider);
    ProviderConnectionState state = co_await probing;
    // Checked before the result is stored, because m_ollamaState is a member and goes with the
    // view.
    if (!self)
        co_return;
    m_ollamaState = std::move(state);
    refresh(InferenceProviders::ollamaId);
}
