// The sign-in sheet's decisions as tables: factor choice, second factors, device verification,
// provider order, the primary button's enabling, and the texts of every step.
#include "ui/auth/auth_sheet_rules.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace auth_sheet_rules_test {

using namespace AuthSheet;
using HostedAuth::Factor;
using HostedAuth::SignIn;
using HostedAuth::SocialProvider;
using HostedAuth::Strategy;

namespace {

// Builds a factor whose second member is derived from the strategy, so factor("email_code")
// carries "idn_email_code". Two factors of one strategy in a row would therefore share that value.
Factor factor(const QString &strategy, std::optional<QString> safeIdentifier = std::nullopt)
{
    // The members are filled by position, so a change to the order of Factor's members must be
    // followed here. The safe identifier comes last and stays empty unless a row tests identifier
    // matching.
    return Factor {Strategy(strategy), QStringLiteral("idn_") + strategy, std::nullopt,
                   std::move(safeIdentifier)};
}

// An attempt that waits for its first factor. Only the factor list and the typed identifier are
// set; the remaining members keep their defaults, so a row depends on nothing else.
SignIn attempt(QList<Factor> first, std::optional<QString> identifier = std::nullopt)
{
    SignIn signIn;
    signIn.supportedFirstFactors = std::move(first);
    signIn.identifier = std::move(identifier);
    return signIn;
}

// Takes the list as an optional and passes it on unchanged, so a row can tell an absent list from
// an empty one. The device verification table below has a row for each.
SignIn secondFactors(std::optional<QList<Factor>> second)
{
    SignIn signIn;
    signIn.supportedSecondFactors = std::move(second);
    return signIn;
}

// Settings that state a preference and nothing more; the other member stays empty. A row without
// any settings passes std::nullopt instead of calling this.
HostedAuth::InstanceSettings prefers(const QString &strategy)
{
    return HostedAuth::InstanceSettings {strategy, {}};
}

// One row of the first-factor table: what the service offers and the settings prefer, against the
// strategy that must come out.
struct FirstFactorCase
{
    const char *name;
    SignIn signIn;
    // No value stands for settings that are not there at all, which is a different input from
    // settings with some preference.
    std::optional<HostedAuth::InstanceSettings> settings;
    std::optional<QString> expected; // strategy, or none
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const FirstFactorCase &c, std::ostream *os)
{
    *os << c.name;
}

// The fixture has no state. It exists to give the table a suite name of its own, since TEST_P and
// the instantiation are matched by the class.
class PreferredFirstFactor : public testing::TestWithParam<FirstFactorCase>
{
};

TEST_P(PreferredFirstFactor, choosesAmongTheFactorsTheSheetCanUse)
{
    const std::optional<Factor> chosen
        = preferredFirstFactor(GetParam().signIn, GetParam().settings);
    // A row that expects no choice ends here. The text after the check is evaluated only when the
    // check fails, which is when there is a factor to read, so the dereference does not touch an
    // empty optional.
    if (!GetParam().expected) {
        EXPECT_FALSE(chosen) << chosen->strategy.wireValue().toStdString();
        return;
    }
    // Stops the test when nothing was chosen, because the next line dereferences the result.
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->strategy.wireValue(), *GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PreferredFirstFactor,
    testing::Values(
        FirstFactorCase {"no_factors", attempt({}), std::nullopt, std::nullopt},
        FirstFactorCase {"absent_factors", SignIn {}, prefers("password"), std::nullopt},
        FirstFactorCase {"first_without_preference",
                         attempt({factor("email_code"), factor("password")}), std::nullopt,
                         "email_code"},
        FirstFactorCase {"password_preferred", attempt({factor("email_code"), factor("password")}),
                         prefers("password"), "password"},
        FirstFactorCase {"otp_preference_takes_the_first",
                         attempt({factor("email_code"), factor("password")}), prefers("otp"),
                         "email_code"},
        // Mended: a passkey is never chosen, so the password wins instead of a social provider
        // the user never picked.
        FirstFactorCase {"passkey_and_password_with_password_preferred",
                         attempt({factor("passkey"), factor("password")}), prefers("password"),
                         "password"},
        FirstFactorCase {"passkey_only", attempt({factor("passkey")}), prefers("password"),
                         std::nullopt},
        FirstFactorCase {"phone_code_only", attempt({factor("phone_code")}), std::nullopt,
                         std::nullopt},
        FirstFactorCase {"unrecognised_strategy_skipped",
                         attempt({factor("web3_metamask"), factor("email_link")}), std::nullopt,
                         "email_link"},
        FirstFactorCase {
            "matching_safe_identifier_wins",
            attempt({factor("email_code", "a***@x.com"), factor("email_link", "ann@x.com")},
                    "ann@x.com"),
            std::nullopt, "email_link"},
        FirstFactorCase {"no_match_takes_the_first",
                         attempt({factor("email_code", "bea@x.com")}, "ann@x.com"), std::nullopt,
                         "email_code"},
        FirstFactorCase {
            "password_preference_before_identifier_match",
            attempt({factor("email_code", "ann@x.com"), factor("password")}, "ann@x.com"),
            prefers("password"), "password"},
        FirstFactorCase {
            "oauth_and_enterprise_sso_are_usable",
            attempt({factor("passkey"), factor("oauth_github"), factor("enterprise_sso")}),
            std::nullopt, "oauth_github"}),
    [](const testing::TestParamInfo<FirstFactorCase> &info) {
        // The row's name becomes part of the test's name. GoogleTest takes only letters, digits
        // and underscores there and stops the program on a duplicate, so new rows need unique
        // names in this style.
        return std::string(info.param.name);
    });

// One row of the second-factor table. The step and the factor to prepare are separate, because
// some steps ask for a code that nobody has to send.
struct SecondFactorCase
{
    const char *name;
    std::optional<QList<Factor>> factors;
    std::optional<Step> step;
    // The strategy whose code must be requested before the step is shown, or none when the user
    // already holds the code, as with an authenticator app.
    std::optional<QString> prepared;
};

void PrintTo(const SecondFactorCase &c, std::ostream *os)
{
    *os << c.name;
}

class StartSecondFactor : public testing::TestWithParam<SecondFactorCase>
{
};

// Checks two results of one call: the step to show and the factor to prepare for it.
TEST_P(StartSecondFactor, picksTheStepAndTheCodeToSend)
{
    const auto start = secondFactorStart(secondFactors(GetParam().factors));
    // Both sides must agree on whether there is a start at all. After this line a present start
    // also means a present expected step, which the dereference further down relies on.
    ASSERT_EQ(start.has_value(), GetParam().step.has_value());
    if (!start)
        return;
    EXPECT_EQ(start->step, *GetParam().step);
    // Reduces the optional factor to its optional strategy, so that "nothing to send" compares
    // equal to an empty expectation and a failure prints the strategy.
    EXPECT_EQ(start->prepare ? std::optional(start->prepare->strategy.wireValue()) : std::nullopt,
              GetParam().prepared);
}

// The order is totp, email code, phone code, backup code, whatever the order of the list: the rows
// with two factors put the loser first. A list with only a passkey gives no start, the same as an
// absent list.
INSTANTIATE_TEST_SUITE_P(
    Table, StartSecondFactor,
    testing::Values(SecondFactorCase {"absent", std::nullopt, std::nullopt, std::nullopt},
                    SecondFactorCase {"totp_wins_and_sends_nothing",
                                      QList<Factor> {factor("email_code"), factor("totp")},
                                      Step::MfaTotp, std::nullopt},
                    SecondFactorCase {"email_code_before_phone",
                                      QList<Factor> {factor("phone_code"), factor("email_code")},
                                      Step::MfaEmailCode, "email_code"},
                    SecondFactorCase {"phone_code",
                                      QList<Factor> {factor("backup_code"), factor("phone_code")},
                                      Step::MfaPhoneCode, "phone_code"},
                    SecondFactorCase {"backup_code_last", QList<Factor> {factor("backup_code")},
                                      Step::MfaBackupCode, std::nullopt},
                    SecondFactorCase {"unsupported_only", QList<Factor> {factor("passkey")},
                                      std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<SecondFactorCase> &info) {
        return std::string(info.param.name);
    });

// One row of the device verification table. The expectation is a strategy alone, since this rule
// returns a factor and not a step.
struct TrustCase
{
    const char *name;
    std::optional<QList<Factor>> factors;
    std::optional<QString> expected;
};

void PrintTo(const TrustCase &c, std::ostream *os)
{
    *os << c.name;
}

class ClientTrustFactor : public testing::TestWithParam<TrustCase>
{
};

TEST_P(ClientTrustFactor, prefersAnEmailCodeThenAPhoneCodeThenTheFirst)
{
    // The candidates are read from the attempt's second factors, the same member that
    // secondFactorStart reads, so the same builder serves both tables.
    const std::optional<Factor> chosen = clientTrustFactor(secondFactors(GetParam().factors));
    EXPECT_EQ(chosen ? std::optional(chosen->strategy.wireValue()) : std::nullopt,
              GetParam().expected);
}

// Unlike the table above, a code that can be sent comes before totp here: totp with phone_code
// gives phone_code. With neither code on offer the first factor is returned as it is, so totp
// alone comes back. Absent and empty lists both give none.
INSTANTIATE_TEST_SUITE_P(
    Table, ClientTrustFactor,
    testing::Values(
        TrustCase {"absent", std::nullopt, std::nullopt},
        TrustCase {"empty", QList<Factor> {}, std::nullopt},
        TrustCase {"email_first", QList<Factor> {factor("phone_code"), factor("email_code")},
                   "email_code"},
        TrustCase {"phone", QList<Factor> {factor("totp"), factor("phone_code")}, "phone_code"},
        TrustCase {"otherwise_the_first", QList<Factor> {factor("totp")}, "totp"}),
    [](const testing::TestParamInfo<TrustCase> &info) { return std::string(info.param.name); });

// Of five connections three survive: oauth_apple is not enabled and oauth_gitlab cannot
// authenticate, so either flag alone is enough to drop one. The rest are expected in the order of
// the names the user sees.
TEST(SocialProviders, enabledAndAuthenticatableConnectionsByDisplayName)
{
    HostedAuth::InstanceSettings settings;
    const auto connection = [](const QString &strategy, bool enabled, bool authenticatable,
                               std::optional<QString> name = std::nullopt) {
        HostedAuth::SocialConnection c;
        c.strategy = strategy;
        c.enabled = enabled;
        c.authenticatable = authenticatable;
        c.name = std::move(name);
        return c;
    };
    // Each key repeats the strategy of its connection, because the resolver below looks the
    // connection up again by the strategy's wire value. Only the custom connection brings a name
    // of its own; the others get theirs from socialProviderFor.
    settings.socialConnections = {
        {"oauth_google", connection("oauth_google", true, true)},
        {"oauth_github", connection("oauth_github", true, true)},
        {"oauth_apple", connection("oauth_apple", false, true)},
        {"oauth_gitlab", connection("oauth_gitlab", true, false)},
        {"oauth_custom_acme", connection("oauth_custom_acme", true, true, "Acme SSO")},
    };
    // The rule is handed the naming as a function, so it needs no list of known providers. A
    // strategy that is not in the map would yield a default connection here, whose name is empty.
    const auto providers = socialProviders(settings, [&](const Strategy &strategy) {
        return HostedAuth::socialProviderFor(
            strategy.wireValue(), settings.socialConnections.value(strategy.wireValue()).name);
    });
    QStringList names;
    for (const SocialProvider &provider : providers)
        names.append(provider.displayName);
    EXPECT_EQ(names, QStringList({"Acme SSO", "GitHub", "Google"}));
}

// With two providers only the first is named, by its display name and not its key, so the order of
// the list decides the sentence. An empty list must not point at a button that isn't there.
TEST(UnsupportedMethodMessage, pointsAtTheFirstProviderOrSaysTheDesktopAppCannot)
{
    EXPECT_EQ(unsupportedMethodMessage({}),
              "That sign-in method isn't supported in the desktop app.");
    EXPECT_EQ(unsupportedMethodMessage({{"github", "GitHub"}, {"google", "Google"}}),
              "This account uses social sign-in. Tap Continue with GitHub above.");
}

// One row of the primary button's table: the step, all the fields the sheet could hold and whether
// the button must be disabled. Fields the step doesn't use are left empty in most rows.
struct SubmitCase
{
    const char *name;
    Step step;
    QString identifier;
    QString password;
    QString code;
    bool agreed;
    bool disabled;
};

void PrintTo(const SubmitCase &c, std::ostream *os)
{
    *os << c.name;
}

class SubmitDisabled : public testing::TestWithParam<SubmitCase>
{
};

TEST_P(SubmitDisabled, followsTheFieldsOfTheStep)
{
    const SubmitCase &c = GetParam();
    // The result is the disabled state, so true in the last column means that the button can't be
    // pressed.
    EXPECT_EQ(isSubmitDisabled(c.step, c.identifier, c.password, c.code, c.agreed), c.disabled);
}

// The identifier is judged without surrounding blanks, the password and the code as typed: " \t\n"
// disables the identifier step, while a single blank counts as a password or a code. Sign-up needs
// email, password and ticked terms together, and loading stays disabled even with every field
// filled.
INSTANTIATE_TEST_SUITE_P(
    Table, SubmitDisabled,
    testing::Values(
        SubmitCase {"loading_always", Step::Loading, "a@b.c", "p", "1", true, true},
        SubmitCase {"identifier_blank", Step::Identifier, " \t\n", "", "", false, true},
        SubmitCase {"identifier_typed", Step::Identifier, " a@b.c ", "", "", false, false},
        SubmitCase {"password_empty", Step::Password, "a@b.c", "", "", false, true},
        SubmitCase {"password_a_blank_counts", Step::Password, "a@b.c", " ", "", false, false},
        SubmitCase {"sign_up_all_there", Step::SignUpDetails, "a@b.c", "p", "", true, false},
        SubmitCase {"sign_up_terms_unticked", Step::SignUpDetails, "a@b.c", "p", "", false, true},
        SubmitCase {"sign_up_blank_email", Step::SignUpDetails, "  ", "p", "", true, true},
        SubmitCase {"sign_up_no_password", Step::SignUpDetails, "a@b.c", "", "", true, true},
        SubmitCase {"code_empty", Step::MfaTotp, "", "", "", false, true},
        SubmitCase {"code_blank_is_not_empty", Step::FirstFactorCode, "", "", " ", false, false},
        SubmitCase {"sign_up_code_typed", Step::SignUpEmailCode, "", "", "123", false, false}),
    [](const testing::TestParamInfo<SubmitCase> &info) { return std::string(info.param.name); });

// One row per step with the texts it shows. A button without a value means that the step has no
// primary button title, which is the case while loading.
struct TextCase
{
    const char *name;
    Step step;
    QString title;
    QString subtitle;
    std::optional<QString> button;
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}

class StepTexts : public testing::TestWithParam<TextCase>
{
};

TEST_P(StepTexts, titleSubtitleAndPrimaryButton)
{
    EXPECT_EQ(title(GetParam().step), GetParam().title);
    EXPECT_EQ(subtitle(GetParam().step, " ann@x.com"), GetParam().subtitle);
    EXPECT_EQ(primaryButtonTitle(GetParam().step), GetParam().button);
    // The placeholder is computed and not listed, since a single step differs. The other steps
    // expect "Verification code", including those without a code to type.
    EXPECT_EQ(codePlaceholder(GetParam().step),
              GetParam().step == Step::MfaBackupCode ? "Backup code" : "Verification code");
}

// Three rows repeat the address: password, first-factor code and sign-up code. The second-factor
// steps name the channel instead, so their texts don't depend on what was typed.
INSTANTIATE_TEST_SUITE_P(
    Table, StepTexts,
    testing::Values(TextCase {"loading", Step::Loading, "Welcome to Tallowin",
                              "Sign in to continue to your workspace", std::nullopt},
                    TextCase {"identifier", Step::Identifier, "Welcome to Tallowin",
                              "Sign in to continue to your workspace", "Continue"},
                    TextCase {"password", Step::Password, "Verify your identity",
                              "Enter the password for  ann@x.com", "Sign in"},
                    TextCase {"first_factor_code", Step::FirstFactorCode, "Verify your identity",
                              "Enter the code sent to  ann@x.com", "Sign in"},
                    TextCase {"mfa_email", Step::MfaEmailCode, "Verify your identity",
                              "Enter the security code sent to your email", "Sign in"},
                    TextCase {"mfa_phone", Step::MfaPhoneCode, "Verify your identity",
                              "Enter the security code sent to your phone", "Sign in"},
                    TextCase {"mfa_totp", Step::MfaTotp, "Verify your identity",
                              "Enter the code from your authenticator app", "Sign in"},
                    TextCase {"mfa_backup", Step::MfaBackupCode, "Verify your identity",
                              "Enter one of your backup codes", "Sign in"},
                    TextCase {"sign_up_details", Step::SignUpDetails, "Create your account",
                              "Your workspace memory lives in the cloud, tied to this account",
                              "Create account"},
                    TextCase {"sign_up_code", Step::SignUpEmailCode, "Check your email",
                              "Enter the code we sent to  ann@x.com", "Verify"}),
    [](const testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

// The rules receive a bare host. The links add the https scheme and the path to it, and the
// messages show the host as it is, so passing a full URL would break both.
TEST(WebsitePages, theTermsPrivacyAndDeadEndTextsNameTheWebsiteHost)
{
    EXPECT_EQ(termsURL("example.org").toString(), "https://example.org/terms");
    EXPECT_EQ(privacyURL("example.org").toString(), "https://example.org/privacy");
    EXPECT_EQ(newPasswordMessage("example.org"),
              "Set a new password at example.org, then sign in here.");
    EXPECT_EQ(verifyDeviceMessage("example.org"),
              "Verify this device at example.org, then try again.");
}

} // namespace

} // namespace auth_sheet_rules_test
