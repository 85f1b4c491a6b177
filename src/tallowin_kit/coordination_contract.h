/*
 * Gives the coordinator-note and decision code the fixed words and limits it compares events
 * against. Single words and numbers are inline constants, while lists, sets and maps sit behind
 * functions that return const references, so callers share one object and must not expect a copy.
 * The optional-taking predicates let a caller pass a field that may be absent without unwrapping
 * it first. Some readers trim or lower-case the incoming text before looking it up here, so the
 * spelling of an entry decides whether it can ever match.
 */
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The one list of wire words, lists and bounds on which the application, the agents'
// instruction texts and the shared library agree. Comparisons are exact and case-sensitive.
// Lists keep their order; lists, sets and maps are built once, on first use.
namespace TallowinKit::CoordinationContract {

// Event types, topics and payload keys.
inline const QString permissionRequestedEvent = QStringLiteral("permission.requested");
// decidedPermissionIDs compares an event's type with this word exactly, so a type that differs
// only in case is passed over.
inline const QString permissionDecidedEvent = QStringLiteral("permission.decided");
inline const QString agentMessageTopic = QStringLiteral("agent.message");
inline const QString consultReplyType = QStringLiteral("consult.reply");
inline const QString coordinatorNoteType = QStringLiteral("coordinator.note");
inline const QString escalationFinalKind = QStringLiteral("escalation_final");
// Must stay below escalationFinalKind: inline variables are initialised in the order they are
// defined, and this one copies the other.
inline const QString escalationFinalDetail = escalationFinalKind;
// On a "board_idle" note, a true value under this key turns a plain card into one that needs the
// human.
inline const QString finalKey = QStringLiteral("final");
inline const QString decisionRequestKey = QStringLiteral("decision_request");
inline const QString decisionAnswerKey = QStringLiteral("decision_answer");
inline const QString staffingPlanKey = QStringLiteral("staffing_plan");
inline const QString staffingAnswerKey = QStringLiteral("staffing_answer");
inline const QString checkBackKey = QStringLiteral("check_back_min");
inline const QString diagnosticType = QStringLiteral("diagnostic");
inline const QString findingsKey = QStringLiteral("findings");
inline const QString faultKey = QStringLiteral("fault");
inline const QString diagnosticOriginKey = QStringLiteral("diagnostic_origin");
inline const QString serverOrigin = QStringLiteral("server");
inline const QString hostOrigin = QStringLiteral("host");
inline const QString defectType = QStringLiteral("defect");
inline const QString defectClaimType = QStringLiteral("defect_claim");
inline const QString hasDefectKey = QStringLiteral("has_defect");
inline const QString practiceType = QStringLiteral("practice");
inline const QString practiceClaimType = QStringLiteral("practice_claim");

// Roles, addressees and decision keys.
inline const QString humanRole = QStringLiteral("human");
inline const QString coordinatorRole = QStringLiteral("coordinator");
// DecisionAddressing::normalize has no branch for this word, so a decision addressed to "all" ends
// up addressed to "human".
inline const QString allAddressee = QStringLiteral("all");
// An agent id follows the colon directly. DecisionAddressing::normalize rebuilds addressees in
// this form, with the id in lower case.
inline const QString agentKeyPrefix = QStringLiteral("agent:");
inline const QString cardKeyPrefix = QStringLiteral("card:");
// The text after the prefix is the permission request's id, so "perm:42" asks about permission 42.
// The prefix with nothing after it does not count as a permission question.
inline const QString permissionKeyPrefix = QStringLiteral("perm:");
// Requests with this prefix or resumeKeyPrefix are asked in the application's own name and go
// ahead of the others in the decision queue.
inline const QString kickoffKeyPrefix = QStringLiteral("kickoff:");
inline const QString resumeKeyPrefix = QStringLiteral("resume:");
const QStringList &decisionAddressingKeys();

// Decision options and answer words.
inline const QString freeformOptionId = QStringLiteral("__freeform");
inline const QString delegateOptionId = QStringLiteral("__delegate");
inline const QString delegateOptionLabel = QStringLiteral("You decide");
// Applies to the options left after unusable and duplicate ones are dropped. With fewer than this,
// the whole request is rejected.
inline constexpr int minDecisionOptions = 2;
inline constexpr int maxDecisionOptions = 5;
// Counted in graphemes, not UTF-16 units, and the ellipsis of a shortened label is included in the
// count.
inline constexpr int freeformLabelLimit = 120;
// DiscussionDecisions::settles lower-cases an answer before looking it up here, so an entry
// containing capitals could never match.
const QStringList &permissionAnswers();
const QStringList &basicPermissionAnswers();
inline const QString continueAnswer = QStringLiteral("continue");
inline const QString declineAnswer = QStringLiteral("decline");
inline const QString readyAnswer = QStringLiteral("ready");
inline const QString holdAnswer = QStringLiteral("hold");
// normalizedNeed looks up lower-cased text here and falls back to "decision" for a word it does
// not find, so entries have to be in lower case.
const QStringList &decisionNeeds();

// Staffing bounds.
inline constexpr int minStaffingRows = 2;
inline constexpr int maxStaffingRows = 8;
inline constexpr int staffingTextLimit = 160;

// Agents, kinds and defaults.
const QStringList &cliAgentKinds();
const QStringList &inferenceProviders();
const QStringList &serverHostedKinds();
const QStringList &remoteKinds();
inline const QString managedSeatPrefix = QStringLiteral("ondrel");
inline const QString managedNamePrefix = QStringLiteral("Ondrel");
inline const QString serverRunner = QStringLiteral("server");
inline const QString defaultEffort = QStringLiteral("medium");
inline const QString noThinkSuffix = QStringLiteral("/no_think");
inline const QString readyNote = QStringLiteral("🟢 Ready and listening");
inline constexpr int maxRolesPerAgent = 3;

const QStringList &roleVocabulary();
// CoordinatorNote::parse drops notes whose kind is not in this list. A new kind must be added here
// before it can reach classify.
const QStringList &coordinatorNoteKinds();
const QStringList &escalatingNoteKinds();

// Diagnostic findings.
const QStringList &diagnosticFindingCodes();
const QHash<QString, QString> &findingTexts();
const QStringList &hostFindingCodes();
const QStringList &actionableFindingCodes();

// Launch flags of the agent CLIs.
const QSet<QString> &sandboxBypassFlags();
const QSet<QString> &permissionSkipFlags();
const QSet<QString> &approvalFlagNames();
const QSet<QString> &approvalNeverValues();

// Defect and practice vocabulary.
const QStringList &defectCategories();
const QStringList &defectSeverities();
const QStringList &workKinds();
const QStringList &defectPhases();
const QSet<QString> &escapedDefectPhases();
const QStringList &defectCatchers();
const QStringList &defectDispositions();
const QStringList &practiceOutcomes();
const QHash<QString, double> &severityWeights();
inline constexpr int minFitnessCheckpoints = 6;
const QHash<QString, QString> &workKindByRole();

// Predicates. Kinds are compared exactly; normalising them is the caller's business.
bool isCLIAgentKind(const std::optional<QString> &kind);
bool isKnownAgentKind(const std::optional<QString> &kind);
bool isServerHostedKind(const std::optional<QString> &kind);
bool isRemoteKind(const std::optional<QString> &kind);
bool isLocalKind(const std::optional<QString> &kind);
bool isActionableFinding(const QString &code);
std::optional<QString> findingText(const QString &code);
double severityWeight(const std::optional<QString> &severity);
bool isEscapedDefectPhase(const std::optional<QString> &phase);

// Rule texts given to agents: each one line, word for word.
extern const QString cardGranularityRule;
extern const QString evidenceRule;
extern const QString askingHumanRule;
extern const QString staffingRule;
extern const QString diagnosingRule;
extern const QString completingCardRule;
extern const QString filingDefectRule;

} // namespace TallowinKit::CoordinationContract
