// Every text that sends the person to a place in Settings ("Settings → Connections") names a
// section the settings sidebar lists. The texts come from where the program keeps them, one row
// each; a scan of the sources finds every literal that names such a place and fails on one the
// table does not hold, so a new text cannot slip past the check.
#include "agents/providers/provider_registry.h"
#include "api/api_error.h"
#include "api/credentials/broker_error.h"
#include "api/credentials/keyring.h"
#include "diagnostics/debug_mirror/workspace_debug_injector.h"
#include "installers/helper_deployment.h"
#include "installers/sources/live_sources_service.h"
#include "installers/sources/sources_service_rules.h"
#include "memory/artifacts/object_artifact.h"
#include "onboarding/setup_wizard_model.h"
#include "ui/agents/agent_editor.h"
#include "ui/composer/models/composer_view_model.h"
#include "ui/memory/decision_intake_view.h"
#include "ui/memory/objects_view.h"
#include "ui/rooms/lobby/models/rooms_shell_controller.h"
#include "ui/settings/models/settings_sections.h"
#include "ui/settings/reset/models/rooms_settings_model.h"

#include "source_literals.h"
#include "test_environment.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

// The file's own namespace: test programs compile several files as one unit.
namespace settings_place_texts_test {

using TestSupport::Literal;
using TestSupport::stringLiterals;

namespace {

// One row of the table that both checks draw on. The parameterised test calls text and looks up
// the places it names; the scan joins the same results and looks for the literals of the sources
// in them. A row therefore proves its own text and also lets the literal behind it pass the scan.
struct PlaceText
{
    // Becomes the last part of the test's name, so it must be unique among the rows and made of
    // letters, digits and underscores, as GoogleTest asks.
    const char *name;
    // A callable, so the text is made when a test asks for it and not while the table is being
    // built.
    std::function<QString()> text;
};

void PrintTo(const PlaceText &row, std::ostream *out)
{
    *out << row.name;
}

const QList<PlaceText> &placeTexts()
{
    static const QList<PlaceText> rows {
        {"CloudModelCaption",
         [] {
             // A section without a caption gives an empty text here, which the test then fails for
             // naming no place, so a caption that goes missing is noticed.
             return AgentEditor::modelSection(QStringLiteral("openai"), BuiltInProviderRegistry())
                 .caption.value_or(QString());
         }},
        {"NoStepsLists", [] { return ComposerViewModel::noStepsText; }},
        {"ArchiveRoomQuestion", [] { return RoomsShellController::archiveBody; }},
        {"DeleteAllRooms", [] { return RoomsSettingsTexts::deleteAllMessage(3); }},
        {"NoSavedObjects", [] { return ObjectsView::emptyMessage; }},
        {"DecisionIntakeFootnote", [] { return DecisionIntakeView::previewFootnoteText; }},
        {"HelperRuntimeMissing",
         [] { return HelperDeployError(HelperDeployError::Kind::MissingRuntime).description(); }},
        {"HelperFellBack",
         [] {
             // The arguments are filler around the sentence that names the place. The scan looks
             // for the whole literal inside the finished text, so a literal holding both the
             // mention and a %1 placeholder would not be found once the placeholder is filled in.
             return HelperDeployment::degradedFallbackText(std::nullopt, QStringLiteral("old"),
                                                           QStringLiteral("new"));
         }},
        {"ProvisioningSignedOut",
         [] { return provisioningErrorText(APIError::unauthorized(QStringLiteral("r1"))); }},
        {"CredentialNotStored", [] { return LiveSourcesService::credentialNotStored; }},
        {"CredentialMissing",
         [] { return BrokerError(BrokerError::Kind::CredentialMissing).recoveryText(); }},
        {"ConnectionMisconfigured",
         [] { return BrokerError(BrokerError::Kind::InvalidConfiguration).recoveryText(); }},
        {"ConnectionOfAnotherWorkspace",
         [] { return BrokerError(BrokerError::Kind::WorkspaceMismatch).recoveryText(); }},
        {"UnreadableStoredKey",
         [] {
             return BrokerError::keychainUnavailable(KeyringStatus::undecodable).recoveryText();
         }},
        {"ConsultWithoutDelivery", [] { return WorkspaceDebugInjector::deliveryOffRefusal; }},
        {"SetupCouldNotConnect", [] { return SetupWizardModel::connectFailedText(); }},
        {"WhereAStepsListLives",
         [] {
             return ObjectArtifact::livesInText(QStringLiteral("steps"), std::nullopt,
                                                std::nullopt);
         }},
        {"WhereTheWorkingStyleLives",
         [] {
             return ObjectArtifact::livesInText(QStringLiteral("user_decision_profile"),
                                                std::nullopt, std::nullopt);
         }},
    };
    return rows;
}

// Where a text sends the person: "Settings → X" (or "▸", "›", ">"), "in Settings, X" with X
// capitalised, and an arrow after the program's own name; never the desktop's "System Settings
// → X".
const QRegularExpression &placeMention()
{
    // The match ends where the section's title begins: the arrow forms take the blanks after the
    // arrow, and the lookahead asks for a capital after "in Settings, " without reading it. So "in
    // Settings, Runtime" leaves "Runtime", and "in Settings, where" does not match. The lookbehind
    // turns down "System Settings →". A plain > counts after Settings but not after the program's
    // names.
    static const QRegularExpression pattern(QStringLiteral(
        "(?<!System )\\bSettings\\s*[\u2192\u25b8\u203a\u00bb>]\\s*|\\bin Settings, (?=\\p{Lu})"
        "|\\b(?:Tallowin|Dizuri)\\s*[\u2192\u25b8\u203a\u00bb]\\s*"));
    return pattern;
}

struct Mention
{
    QString named; // the words after the mention, as far as the reader would take them
    std::optional<SettingsSection> section;
};

// The listed section whose title the text after a mention begins with.
std::optional<SettingsSection> sectionAt(QStringView after)
{
    for (const SettingsSection section : listedSections()) {
        const QString name = title(section);
        // The title must stop where a word stops: "Modelsmith" begins with "Models" but goes on
        // with a letter, so it is refused, while "Working style, then" passes at the comma. The
        // size is compared first because at() must not be asked for a character past the end when
        // the title closes the text.
        if (after.startsWith(name)
            && (after.size() == name.size() || !after.at(name.size()).isLetterOrNumber()))
            return section;
    }
    return std::nullopt;
}

QList<Mention> mentionsIn(const QString &text)
{
    QList<Mention> found;
    QRegularExpressionMatchIterator matches = placeMention().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // A view into the caller's text, not a copy. It is empty when the mention closes the text;
        // no title matches then, and the mention is kept without a section.
        const QStringView after = QStringView(text).mid(match.capturedEnd());
        found.append({after.left(30).toString(), sectionAt(after)});
    }
    return found;
}

class SettingsPlaceText : public testing::TestWithParam<PlaceText>
{
};

} // namespace

TEST_P(SettingsPlaceText, NamesASectionTheSettingsSidebarLists)
{
    const QString text = GetParam().text();
    const QList<Mention> mentions = mentionsIn(text);
    // Without a mention the loop below would pass having checked nothing, so a text that no longer
    // names a place is a failure of its own.
    ASSERT_FALSE(mentions.isEmpty()) << "names no place in Settings: " << text.toStdString();
    for (const Mention &mention : mentions)
        EXPECT_TRUE(mention.section.has_value())
            << "no section of Settings is \u201c" << mention.named.toStdString()
            << "\u2026\u201d in " << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Texts, SettingsPlaceText, testing::ValuesIn(placeTexts()),
                         [](const testing::TestParamInfo<PlaceText> &info) {
                             return std::string(info.param.name);
                         });

TEST(SettingsPlaceTexts, TheMentionRuleReadsEachFormAndLeavesTheDesktopsSettingsAlone)
{
    // Gives the title for a mention of a listed section and "?" for one without, so an empty list
    // means that no mention was seen. The two differ: "Settings → Modelsmith" is a mention to
    // complain of, "System Settings → Startup Applications" is none.
    const auto named = [](const QString &text) {
        QStringList sections;
        for (const Mention &mention : mentionsIn(text))
            sections << (mention.section ? title(*mention.section) : QStringLiteral("?"));
        return sections;
    };
    EXPECT_EQ(named("Open Settings \u2192 Working style, then."), QStringList {"Working style"});
    EXPECT_EQ(named("add some in Settings \u25b8 Steps."), QStringList {"Steps"});
    EXPECT_EQ(named("Settings > Data or Settings \u203a Reset"), (QStringList {"Data", "Reset"}));
    EXPECT_EQ(named("Look in Settings, Runtime."), QStringList {"Runtime"});
    EXPECT_EQ(named("Reconnect in Tallowin \u2192 Sources."), QStringList {"?"});
    EXPECT_EQ(named("Settings \u2192 Modelsmith"), QStringList {"?"}) << "a whole title only";
    EXPECT_EQ(named("Settings \u2192 Rooms"), QStringList {"?"}) << "an unlisted section";
    EXPECT_TRUE(named("Allow it in System Settings \u2192 Startup Applications.").isEmpty());
    EXPECT_TRUE(named("You can change them in Settings.").isEmpty());
    EXPECT_TRUE(named("They are listed in Settings, where you can open them.").isEmpty());
}

TEST(SettingsPlaceTexts, EveryTextOfTheSourcesThatNamesAPlaceIsInTheTable)
{
    QStringList table;
    for (const PlaceText &row : placeTexts())
        table << row.text();
    // The line break between rows keeps a one-line literal from being found across the end of one
    // text and the start of the next.
    const QString joined = table.join(u'\n');
    const QString root = TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR "/src"));
    int scanned = 0;
    QDirIterator files(root,
                       {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.md")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString source = QString::fromUtf8(file.readAll());
        ++scanned;
        const QString shown = QDir(root).relativeFilePath(path);
        if (path.endsWith(QLatin1String(".md"))) {
            // A help page is read as it is written.
            for (const Mention &mention : mentionsIn(source))
                EXPECT_TRUE(mention.section.has_value())
                    << shown.toStdString() << " names \u201c" << mention.named.toStdString()
                    << "\u2026\u201d";
            continue;
        }
        for (const Literal &literal : stringLiterals(source)) {
            if (mentionsIn(literal.text).isEmpty())
                continue;
            // Containment and not equality, since a shown text may be put together from several
            // literals and the piece that names the place is enough. A new text that fails here
            // needs a row in placeTexts(), which also puts it before the parameterised test.
            EXPECT_TRUE(joined.contains(literal.text))
                << shown.toStdString() << ":" << literal.line << " names a place in Settings "
                << "and is not in the table: " << literal.text.toStdString();
        }
    }
    // With a wrong root the loop would run over nothing and the test would pass; the floor on the
    // number of files turns that into a failure.
    EXPECT_GT(scanned, 1000) << "the sources were read from " << root.toStdString();
}

} // namespace settings_place_texts_test
