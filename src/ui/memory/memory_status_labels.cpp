/*
 * Maps a memory object's verification status and a page's load state to what the screens display.
 * showLoadState applies a whole state to a page in one call and takes its signal from
 * privacySignal, so the block, the freshness label and the signal stay in step.
 */
#include "memory_status_labels.h"

#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"

#include <QStackedWidget>

std::optional<std::pair<QString, TWStatus>> trustLabel(const MemoryObjectDTO &object)
{
    const std::optional<JSONValue> verification
        = object.metadata ? (*object.metadata)[QStringLiteral("verification")] : std::nullopt;
    // Missing metadata or a missing status leaves this empty. An empty optional equals none of the
    // strings below, so the object gets no pill.
    const std::optional<QString> status = stringMember(verification, QStringLiteral("status"));
    if (status == QStringLiteral("valid"))
        return std::pair(QStringLiteral("Trusted"), TWStatus::Success);
    if (status == QStringLiteral("potentially_stale"))
        return std::pair(QStringLiteral("May be outdated"), TWStatus::Warning);
    if (status == QStringLiteral("flagged"))
        return std::pair(QStringLiteral("Flagged"), TWStatus::Error);
    return std::nullopt;
}

std::optional<PrivacySignal> privacySignal(const FeatureLoadState &state)
{
    using Source = FeatureLoadState::DataSource;
    // The data source is looked at for Loaded only; an empty result counts as a cloud answer
    // whatever its source.
    switch (state.kind()) {
    case FeatureLoadState::Case::Loaded:
        switch (state.source().kind()) {
        case Source::Case::Live:
            return PrivacySignal::cloudWorkspace();
        case Source::Case::Cache:
            return PrivacySignal::offlineCached();
        case Source::Case::SessionOnly:
            return PrivacySignal::refreshError(state.source().freshnessLabel());
        }
        break;
    case FeatureLoadState::Case::Empty:
        return PrivacySignal::cloudWorkspace();
    case FeatureLoadState::Case::OfflineNoCache:
        return PrivacySignal::offlineNoCache();
    case FeatureLoadState::Case::InitialLoading:
    case FeatureLoadState::Case::PermissionDenied:
    case FeatureLoadState::Case::ServerError:
        break;
    }
    return std::nullopt;
}

void showLoadState(const FeatureLoadState &state, const LoadStatePages &pages)
{
    switch (state.kind()) {
    case FeatureLoadState::Case::InitialLoading:
        pages.content->setCurrentWidget(pages.loading);
        break;
    case FeatureLoadState::Case::Loaded:
        pages.content->setCurrentWidget(pages.loaded);
        break;
    case FeatureLoadState::Case::Empty:
        pages.content->setCurrentWidget(pages.empty);
        break;
    case FeatureLoadState::Case::OfflineNoCache:
        pages.content->setCurrentWidget(pages.offline);
        break;
    case FeatureLoadState::Case::PermissionDenied:
        pages.content->setCurrentWidget(pages.denied);
        break;
    case FeatureLoadState::Case::ServerError:
        // The message is set before the page is switched to, so an earlier failure's text is not
        // shown.
        pages.failed->setMessage(state.message());
        pages.content->setCurrentWidget(pages.failed);
        break;
    }
    // The order of the test matters: source() is consulted only once the state is known to be
    // Loaded. Cached and session rows count as kept, live rows do not.
    const bool kept = state.kind() == FeatureLoadState::Case::Loaded
        && state.source().kind() != FeatureLoadState::DataSource::Case::Live;
    pages.freshness->setVisible(kept);
    pages.freshness->setText(kept ? state.source().freshnessLabel() : QString());
    const std::optional<PrivacySignal> signal = privacySignal(state);
    // Without a signal the view is hidden and keeps its previous content unseen.
    pages.signal->setVisible(signal.has_value());
    if (signal)
        pages.signal->setSignal(*signal);
}
