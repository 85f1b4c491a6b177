// Which connections a server of ours takes as they connect, by the account of each client, and
// the process's descriptors raised for them. (Each limit against the real servers is the table
// of tests/diagnostics/connection_limits_test.)
#include "tallowin_kit/connection_limits.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

// The file's own namespace: test programs compile several files as one unit.
namespace connection_limits_test {

using TallowinKit::ConnectionAdmission;
using Verdict = ConnectionAdmission::Verdict;

namespace {

const uint own = uint(::geteuid());

// Each connection's account, in the order they connect, and the verdict each gets; a negative
// account is one the kernel does not name. `release` ends the connection of that index first.
struct Step
{
    qint64 account;
    Verdict verdict;
    int release = -1;
};

struct AdmissionCase
{
    const char *name;
    QList<Step> steps;
};

class Admission : public testing::TestWithParam<AdmissionCase>
{
};

TEST_P(Admission, takesEachConnectionByItsAccountWithinItsCaps)
{
    // Two of the person's, two of one other account's, three of all others'.
    const TallowinKit::ConnectionLimits limits {std::chrono::seconds(1), std::chrono::seconds(1), 2,
                                                2, 3};
    // The account is told by the connection's port, as the kernel's lists tell it.
    QHash<quint16, qint64> accounts;
    ConnectionAdmission admission(limits, [&](const TallowinKit::LoopbackPeer::Ends &ends) {
        const qint64 account = accounts.value(ends.peerPort);
        return account < 0 ? std::nullopt : std::optional<uint>(uint(account));
    });
    QList<ConnectionAdmission::Ticket> tickets;
    for (const Step &step : GetParam().steps) {
        if (step.release >= 0)
            admission.release(tickets[step.release]);
        const auto port = quint16(tickets.size() + 1);
        accounts.insert(port, step.account);
        tickets.append(admission.admit({{}, port, {}, 0}));
        EXPECT_EQ(int(tickets.last().verdict), int(step.verdict)) << "connection " << port;
    }
}

const qint64 other = qint64(own) + 1;
const qint64 third = qint64(own) + 2;

INSTANTIATE_TEST_SUITE_P(
    Table, Admission,
    testing::Values(
        AdmissionCase {"the_persons_up_to_the_cap",
                       {{own, Verdict::Serve}, {own, Verdict::Serve}, {own, Verdict::Busy}}},
        AdmissionCase {"a_slot_that_ends_is_taken_again",
                       {{own, Verdict::Serve}, {own, Verdict::Serve}, {own, Verdict::Serve, 0}}},
        AdmissionCase {"a_refused_connection_takes_no_slot",
                       {{own, Verdict::Serve},
                        {own, Verdict::Serve},
                        {own, Verdict::Busy},
                        {own, Verdict::Busy, 2},
                        {own, Verdict::Serve, 0}}},
        AdmissionCase {"another_accounts_within_its_cap",
                       {{other, Verdict::OtherAccount},
                        {other, Verdict::OtherAccount},
                        {other, Verdict::Drop}}},
        AdmissionCase {"all_other_accounts_within_theirs",
                       {{other, Verdict::OtherAccount},
                        {other, Verdict::OtherAccount},
                        {third, Verdict::OtherAccount},
                        {third, Verdict::Drop},
                        {third, Verdict::OtherAccount, 0}}},
        AdmissionCase {"others_take_none_of_the_persons_slots",
                       {{other, Verdict::OtherAccount},
                        {third, Verdict::OtherAccount},
                        {third, Verdict::OtherAccount},
                        {own, Verdict::Serve},
                        {own, Verdict::Serve}}},
        AdmissionCase {
            "an_account_the_kernel_does_not_name_is_anothers",
            {{-1, Verdict::OtherAccount}, {-1, Verdict::OtherAccount}, {-1, Verdict::Drop}}}),
    [](const testing::TestParamInfo<AdmissionCase> &info) { return std::string(info.param.name); });

TEST(DescriptorLimit, isRaisedToTheHardLimit)
{
    rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit lowered = before;
    lowered.rlim_cur = std::min<rlim_t>(before.rlim_cur, 64);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    EXPECT_EQ(TallowinKit::raiseDescriptorLimit(), quint64(before.rlim_max));
    rlimit after {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(after.rlim_cur, before.rlim_max);
}

} // namespace

} // namespace connection_limits_test
