/*
 * Compares load states and turns a failed request's error into one of them. Equality looks only at
 * the field the case uses, and texts go through canonicallyEqual instead of QString's own
 * comparison.
 */
#include "feature_load_state.h"

#include "api/api_error.h"
#include "memory/canonical_text.h"
#include "tallowin_kit/text_rules.h"

bool operator==(const FeatureLoadState::DataSource &a, const FeatureLoadState::DataSource &b)
{
    return a.m_case == b.m_case && canonicallyEqual(a.m_label, b.m_label);
}

bool operator==(const FeatureLoadState &a, const FeatureLoadState &b)
{
    if (a.m_case != b.m_case)
        return false;
    if (a.m_case == FeatureLoadState::Case::Loaded)
        return a.m_source == b.m_source;
    // The cases are equal here and not Loaded. A case other than ServerError has nothing more to
    // compare; two server errors also need matching messages.
    return a.m_case != FeatureLoadState::Case::ServerError
        || canonicallyEqual(a.m_message, b.m_message);
}

FeatureLoadState FeatureLoadState::fromError(const APIError &error)
{
    switch (error.kind()) {
    case APIError::Kind::Unauthorized:
    case APIError::Kind::Forbidden:
        return permissionDenied();
    case APIError::Kind::NotFound:
        return serverError(QStringLiteral("We couldn't find this workspace's data."));
    case APIError::Kind::RateLimited:
        return serverError(QStringLiteral("Too many requests. Try again in a moment."));
    case APIError::Kind::Server:
        // The server's words as one plain line.
        return serverError(TallowinKit::TextRules::shownMessage(error.message())
                           + QStringLiteral(" (ref: ") + error.requestId() + QLatin1Char(')'));
    case APIError::Kind::Offline:
        return offlineNoCache();
    case APIError::Kind::Decoding:
        return serverError(QStringLiteral("We received an unexpected response."));
    // Leaves the switch for the shared return below. With no default label, a compiler can warn
    // when a new kind is left unhandled.
    case APIError::Kind::Cancelled:
        break;
    }
    return initialLoading();
}
