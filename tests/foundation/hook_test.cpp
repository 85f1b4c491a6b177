#include "foundation/hook.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(HookTest, CallsItsDefaultUntilACallbackIsInstalledAndAgainOnceItIsTakenAway)
{
    Hook<int(int)> doubled {[](int value) { return value * 2; }};
    EXPECT_EQ(doubled(4), 8);
    EXPECT_FALSE(doubled.isInstalled());

    doubled = [](int value) { return value * 3; };
    EXPECT_EQ(doubled(4), 12);
    EXPECT_TRUE(doubled.isInstalled());

    doubled = std::function<int(int)>();
    EXPECT_EQ(doubled(4), 8);
    doubled = [](int value) { return value; };
    doubled.reset();
    EXPECT_EQ(doubled(4), 8);
}

TEST(HookTest, MadeWithoutACallbackItAnswersTheEmptyValue)
{
    Hook<QString(const QString &)> named;
    EXPECT_EQ(named(QStringLiteral("x")), QString());
    Hook<bool()> online;
    EXPECT_FALSE(online());
    Hook<void(int)> told;
    told(1);
}

// A slot filled from a callback that may be empty (a test or a caller handing none) must not
// throw when called.
TEST(HookTest, MadeWithAnEmptyCallbackItBehavesAsMadeWithoutOne)
{
    const std::function<QString()> none;
    Hook<QString()> named {none};
    EXPECT_EQ(named(), QString());
    const std::function<void()> nothing;
    Hook<void()> told {nothing};
    told();
}

// What the compiler refuses: a services aggregate made without its required callback, and a
// required callback made empty or from nothing.
struct NeedsALookup
{
    Required<int(int)> lookup;
};
template<typename Services>
concept MadeWithoutArguments = requires
{
    Services {};
};
static_assert(!MadeWithoutArguments<NeedsALookup>);
static_assert(!std::is_default_constructible_v<Required<void()>>);
static_assert(!std::is_constructible_v<Required<void()>, std::nullptr_t>);

// An empty callback stops the program where it is given, before anything calls it.
TEST(RequiredDeathTest, AnEmptyCallbackIsCaughtWhereItIsGiven)
{
    if (!tallowinAssertionsStop())
        GTEST_SKIP() << "a release build logs the broken assertion and carries on";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::function<int(int)> none;
    EXPECT_DEATH({ [[maybe_unused]] const NeedsALookup services {.lookup = none}; },
                 "assertion failed: static_cast<bool>\\(m_callback\\)");
    int (*const nothing)(int) = nullptr;
    EXPECT_DEATH({ [[maybe_unused]] const Required<int(int)> lookup {nothing}; },
                 "assertion failed: static_cast<bool>\\(m_callback\\)");
}

TEST(RequiredTest, CallsTheCallbackItWasMadeWith)
{
    NeedsALookup services {.lookup = [](int value) { return value + 1; }};
    EXPECT_EQ(services.lookup(1), 2);
    NeedsALookup copy = services;
    EXPECT_EQ(copy.lookup(2), 3);
}

} // namespace
