/*
 * Turns tool readiness into one offered setup sheet at a time. Store changes, the application
 * becoming active, start() and offerFor() lead to evaluate(), which prunes the two sets of kinds,
 * picks one signed-out kind and hands it to present(). Closing the sheet evaluates nothing, so a
 * second signed-out tool waits for the next evaluation.
 */
#include "ui/onboarding/cli_sign_in_offer.h"

#include "teams/persona_readiness.h"

#include <QGuiApplication>

#include <algorithm>
#include <functional>

CLISignInOffer::CLISignInOffer(QWidget *host, Required<QList<AgentRecipe>()> castPersonas,
                               CLISetupSheet::Services services, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_castPersonas(std::move(castPersonas))
    , m_services(std::move(services))
{
    connect(&m_services.store, &CLIReadinessStore::readinessChanged, this, [this] {
        if (m_started)
            evaluate(m_services.store.readiness());
    });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive)
                    return;
                // The pointer is a parameter, not a capture: parameters are copied into the
                // coroutine's frame, while the closure is gone once this statement ends and the
                // coroutine may still be suspended.
                [](CLISignInOffer *offer) -> QCoro::Task<> {
                    QPointer<CLISignInOffer> self = offer;
                    co_await offer->m_services.store.refreshIfStale();
                    if (self)
                        self->evaluate(self->m_services.store.readiness());
                }(this);
            });
}

std::optional<QString> CLISignInOffer::offer() const
{
    return m_sheet ? std::optional<QString>(m_sheet->kind()) : std::nullopt;
}

QCoro::Task<> CLISignInOffer::start()
{
    QPointer<CLISignInOffer> self = this;
    if (!m_services.store.hasProbed())
        co_await m_services.store.refresh();
    if (!self)
        co_return;
    // Set only after the probe, so the readiness handler ignores changes that arrive during it.
    m_started = true;
    evaluate(m_services.store.readiness());
}

QCoro::Task<> CLISignInOffer::offerFor(QString kind)
{
    if (kind.isEmpty())
        co_return;
    QPointer<CLISignInOffer> self = this;
    m_waiting.insert(kind);
    co_await m_services.store.reprobe(kind);
    if (self)
        self->evaluate(self->m_services.store.readiness());
}

void CLISignInOffer::evaluate(const CLIReadinessMap &readiness)
{
    // A tool leaves the lists as soon as it is no longer signed out, so a later sign-out can be
    // offered again.
    const auto signedOut = [&readiness](const QString &kind) {
        return readiness.value(kind, CLIReadiness::Missing) == CLIReadiness::SignedOut;
    };
    m_prompted.removeIf(std::not_fn(signedOut));
    m_waiting.removeIf(std::not_fn(signedOut));
    const QList<PersonaReadiness::Blocker> blockers
        = PersonaReadiness::blockers(m_castPersonas(), readiness, {});
    if (!m_services.store.hasProbed() || m_suppressed || m_sheet)
        return;
    QStringList kinds = m_waiting.values();
    for (const PersonaReadiness::Blocker &blocker : blockers) {
        if (blocker.availability.kase == PersonaAvailability::Case::NeedsSignIn)
            kinds << blocker.kind;
    }
    // A set has no fixed order, so sorting settles which tool goes first. With "a" already
    // prompted, ["a", "b", "b"] presents "b" and returns; the duplicate is not reached.
    std::sort(kinds.begin(), kinds.end());
    for (const QString &kind : std::as_const(kinds)) {
        if (m_prompted.contains(kind))
            continue;
        m_prompted.insert(kind);
        present(kind);
        return;
    }
}

void CLISignInOffer::present(const QString &kind)
{
    // Stays empty when only a waiting pane, and no cast persona, needs this tool.
    QList<AgentRecipe> blocked;
    for (const AgentRecipe &persona : m_castPersonas())
        if (PersonaReadiness::toolKind(persona) == kind)
            blocked.append(persona);
    auto *sheet = new CLISetupSheet(
        kind, [this] { closeOffer(); }, blocked, [this] { closeOffer(); }, m_services, m_host);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Dismissed any other way (Escape, the window's close) ends the offer too.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_sheet == sheet)
            m_sheet = nullptr;
    });
    m_sheet = sheet;
    sheet->open();
}

void CLISignInOffer::closeOffer()
{
    if (CLISetupSheet *sheet = m_sheet) {
        // Cleared before close(), which emits finished() on the way: the handler in present() then
        // finds no match and has nothing to clear.
        m_sheet = nullptr;
        sheet->close();
    }
}
