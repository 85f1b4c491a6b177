// A room's detail read from its reply link by link: a table of replies, each read as reading the
// whole body reads it, and whether it was read link by link or fell back to the whole body. The
// fuzz target writes random replies by hand (escapes of every kind, raw and escaped unicode, huge
// and odd numbers, deep values, random spacing and member order, names on the path inside links,
// bad links) and mutates them (cut, edited, spliced); Qt's reading of the whole body is the
// answer for every one.
#include "coordination/board/work_package_detail_reply.h"

#include "room_detail_replies.h"

#include <gtest/gtest.h>

#include <random>

// The file's own namespace: test programs compile several files as one unit.
namespace work_package_detail_reply_test {

namespace {

using RoomDetailReplies::readWhole;
using RoomDetailReplies::reply;

// arg() fills each %1 with n, so card(2) has edge_2, obj_2, "Card 2" and a reclaim count of 2. The
// text ends in three closing braces, for the task, the target and the link, and
// MismatchedBracketInALink relies on that run.
QByteArray card(int n)
{
    return QStringLiteral(
               R"({"edge_id":"edge_%1","edge_type":"contains","created_at":"c",)"
               R"("target":{"id":"obj_%1","title":"Card %1","kind":"task","type":"task",)"
               R"("task":{"status":"ready","agent_id":"claude","reclaim_count":%1}}})")
        .arg(n)
        .toUtf8();
}

// The last two fields together tell three outcomes apart: a count with true is a reply read link
// by link, a count with false is one that just the whole reading decodes, and nullopt with false
// is one that neither decodes.
struct ReplyCase
{
    const char *name;
    QByteArray body;
    // The links read; nullopt when the reply does not decode.
    std::optional<int> links;
    // What decodeWorkPackageDetailReplyByLinks must do by itself with the body: true when it gives
    // a detail, false when it gives nullopt, be the reply broken or merely left to the whole
    // reading.
    bool byLinks;
};

class DetailReply : public testing::TestWithParam<ReplyCase>
{
};

// The service's decoder is held against the whole reading and also against the row, so a mistake
// that both readings share still shows in the count of links. The split decoder is then called by
// itself, because the service's answer does not tell which way the reply was read.
TEST_P(DetailReply, ReadsAsTheWholeBodyReads)
{
    const ReplyCase &row = GetParam();
    const std::optional<WorkPackageDetailDTO> read = decodeWorkPackageDetailReply(row.body);
    EXPECT_EQ(read, readWhole(row.body));
    // An ASSERT, because *row.links below would be undefined if the row expects nullopt and the
    // reply decodes all the same.
    ASSERT_EQ(read.has_value(), row.links.has_value());
    if (read)
        EXPECT_EQ(read->links.size(), *row.links);
    EXPECT_EQ(decodeWorkPackageDetailReplyByLinks(row.body).has_value(), row.byLinks);
}

// A file link whose metadata nests `levels` lists deep.
QByteArray deepLink(int levels)
{
    // With levels of 2 the metadata is [[]]. These lists sit inside four more containers, namely
    // the reply, its data, the list of links and the link itself, so a parser of the whole body
    // goes levels + 4 deep.
    return R"({"edge_id":"e","edge_type":"produced","created_at":"c",)"
           R"("target":{"id":"f","title":"t","kind":"k","type":"t"},"metadata":)"
        + QByteArray("[").repeated(levels) + QByteArray("]").repeated(levels) + "}";
}

// The function at the end names each test after its row, so a name has to be unique and made of
// letters, digits or underscores for gtest to take it. Where a member is given twice the later one
// counts: ListGivenTwice holds one card and then an empty list, and 0 links are expected;
// DataGivenTwice ends with a data of 5, and nothing decodes. A mistyped task does not cost a card
// its link: CardWithAMistypedTask has a status of 7 and still gives 2 links.
INSTANTIATE_TEST_SUITE_P(
    Table, DetailReply,
    testing::Values(
        ReplyCase {"EmptyList", reply("[]"), 0, true},
        ReplyCase {"EmptyListWithSpaces", reply("[ \n\t ]"), 0, true},
        ReplyCase {"ThreeCards", reply("[" + card(1) + "," + card(2) + "," + card(3) + "]"), 3,
                   true},
        ReplyCase {"SpacesAroundEachLink", reply("[\r\n " + card(1) + " ,\n\t" + card(2) + "\n ]"),
                   2, true},
        ReplyCase {"BracketsAndEscapesInStrings",
                   reply(R"([{"edge_id":"e\"}],{[\\","edge_type":"contains","created_at":"\u00e9",)"
                         R"("target":{"id":"o\/1","title":"\ud83d\ude80 ] } \" ,","kind":"task",)"
                         R"("type":"task"},"metadata":{"links":[1],"data":{"links":"x"}}}])"),
                   1, true},
        ReplyCase {"MembersAroundTheList",
                   R"({"meta":{"request_id":"r","links":[5]},"data":{"links":[)" + card(1)
                       + R"(],"work_package":{"id":"w"},"more":{"links":[]}},"x":[{"data":1}]})",
                   1, true},
        ReplyCase {"HugeNumbers",
                   reply(R"([{"edge_id":"e","edge_type":"t","created_at":"c","metadata":)"
                         R"([123456789012345678901234567890,-1e308,0.5e-320,-0],)"
                         R"("target":{"id":"o","title":"t","kind":"k","type":"t"}}])"),
                   1, true},
        // Errors: the reply fails whole, as it does read whole, and no link is left out.
        ReplyCase {"LinkNotAnObject", reply("[" + card(1) + R"(,"obj_2"])"), std::nullopt, false},
        ReplyCase {"LinkWithoutItsTarget",
                   reply("[" + card(1) + R"(,{"edge_id":"e","edge_type":"t","created_at":"c"}])"),
                   std::nullopt, false},
        ReplyCase {"CardWithAMistypedTask",
                   reply("[" + card(1) + "," + QByteArray(card(2)).replace("\"ready\"", "7") + "]"),
                   2, true},
        ReplyCase {"LinksNotAList", reply(R"({"0":{}})"), std::nullopt, false},
        ReplyCase {"LinksNull", reply("null"), std::nullopt, false},
        ReplyCase {"NoLinks", R"({"data":{"work_package":{"id":"w"}},"meta":{"request_id":"r"}})",
                   std::nullopt, false},
        ReplyCase {"NoMeta", R"({"data":{"work_package":{"id":"w"},"links":[]}})", std::nullopt,
                   false},
        ReplyCase {
            "ErrorBody",
            R"({"error":{"code":"not_found","message":"No room"},"meta":{"request_id":"r"}})",
            std::nullopt, false},
        ReplyCase {"CutShortInALink", reply("[" + card(1) + "," + card(2) + "]").left(200),
                   std::nullopt, false},
        ReplyCase {"CutShortAfterTheList", reply("[" + card(1) + "]").chopped(1), std::nullopt,
                   false},
        ReplyCase {"GarbageAfterTheReply", reply("[" + card(1) + "]") + "x", std::nullopt, false},
        ReplyCase {"GarbageBetweenLinks", reply("[" + card(1) + " x " + card(2) + "]"),
                   std::nullopt, false},
        ReplyCase {"TrailingComma", reply("[" + card(1) + ",]"), std::nullopt, false},
        ReplyCase {"MismatchedBracketInALink",
                   reply("[" + QByteArray(card(1)).replace("}}}", "}]}") + "]"), std::nullopt,
                   false},
        ReplyCase {"NotJson", "<html>Bad gateway</html>", std::nullopt, false},
        ReplyCase {"Empty", "", std::nullopt, false},
        // Laid out otherwise: read whole.
        ReplyCase {"NameWrittenWithAnEscape",
                   R"({"data":{"work_package":{"id":"w"},"li\u006eks":[)" + card(1)
                       + R"(]},"meta":{"request_id":"r"}})",
                   1, false},
        ReplyCase {"ListGivenTwice", reply("[" + card(1) + "]", R"(,"links":[])"), 0, false},
        ReplyCase {"DataGivenTwice", reply("[" + card(1) + "]").chopped(1) + R"(,"data":5})",
                   std::nullopt, false},
        ReplyCase {"DeeperThanTheSplitReads", reply("[" + card(1) + "," + deepLink(600) + "]"), 2,
                   false},
        // The whole reading drops the one link Qt cannot read and keeps the rest.
        ReplyCase {"DeeperThanQtReads", reply("[" + card(1) + "," + deepLink(1100) + "]"), 1,
                   false}),
    [](const auto &info) { return std::string(info.param.name); });

// Calls the split decoder directly, so a fallback to the whole reading cannot stand in for it. The
// edge id holds an escaped quote followed by the very characters that would close a link and open
// the next, and they have to stay inside the string.
TEST(DetailReplyText, KeepsEveryEscapeAsTheServerWroteIt)
{
    const std::optional<WorkPackageDetailDTO> read = decodeWorkPackageDetailReplyByLinks(
        reply(R"([{"edge_id":"e\"}],{[\\\/","edge_type":"contains","created_at":"\u00e9\n",)"
              R"("target":{"id":"o","title":"\ud83d\ude80 caf\u00C9 \u0000","kind":"task",)"
              R"("type":"task"}}])"));
    ASSERT_TRUE(read);
    // Has to stop the test on failure, because links[0] is read next.
    ASSERT_EQ(read->links.size(), 1);
    EXPECT_EQ(read->links[0].edgeId, QStringLiteral("e\"}],{[\\/"));
    EXPECT_EQ(read->links[0].createdAt, QStringLiteral("é\n"));
    // The NUL is the title's last character, so a title cut at it would be one character short and
    // fail here. The rocket comes from an escaped surrogate pair.
    EXPECT_EQ(read->links[0].target.title, QStringLiteral("🚀 cafÉ ") + QChar(0));
}

using Random = std::mt19937;

// Fixed, so that a failing reply comes back on the next run of the same build. Another compiler or
// standard library may give other replies, since the order in which operands draw and the results
// of the distribution and the shuffle are left to them.
constexpr unsigned seed = 20261231;
constexpr int replyCount = 1500;
constexpr int mutationCount = 6000;

// Gives 0 to bound - 1. The bound must be at least 1, as the distribution is undefined for an
// empty range; callers that index into something have to know it is not empty.
int below(Random &random, int bound)
{
    return std::uniform_int_distribution<int>(0, bound - 1)(random);
}

QByteArray space(Random &random)
{
    // The empty entry stands three times among seven, so in about three of seven places no space
    // is written.
    static const QList<QByteArray> spaces = {"", "", "", " ", "\n", "\t ", "\r\n  "};
    return spaces[below(random, int(spaces.size()))];
}

// A string literal written as a server might: escapes of every kind, raw UTF-8, brackets.
QByteArray text(Random &random)
{
    // Each piece is complete within a JSON string: an escape is never split over two pieces and
    // the surrogate pair is one piece, so joining them in any order gives a valid literal. A half
    // escape added here would make random replies fail to parse.
    static const QList<QByteArray> pieces = {"a",
                                             "links",
                                             "data",
                                             "\\\"",
                                             "\\\\",
                                             "\\/",
                                             "\\n",
                                             "\\t",
                                             "\\u00e9",
                                             "\\u00C9",
                                             "é",
                                             "\xf0\x9f\x9a\x80",
                                             "\\ud83d\\ude80",
                                             "[",
                                             "]",
                                             "{",
                                             "}",
                                             ",",
                                             ":",
                                             " ",
                                             "\\u0000",
                                             "\\b\\f\\r"};
    // The quotes are part of the result, so it can be used as a value or as a member's name. With
    // 0 to 4 pieces the literal may also be empty.
    QByteArray literal = "\"";
    for (int i = below(random, 5); i > 0; --i)
        literal += pieces[below(random, int(pieces.size()))];
    return literal + "\"";
}

QByteArray number(Random &random)
{
    // The list includes values a double cannot hold as written: 1e400 is beyond its range and
    // 9007199254740993 is 2^53 + 1, which rounds to a neighbour. Both readings have to treat them
    // alike.
    static const QList<QByteArray> numbers = {"0",
                                              "-0",
                                              "7",
                                              "-42",
                                              "1.5",
                                              "2e3",
                                              "-1E-7",
                                              "1e308",
                                              "1e400",
                                              "123456789012345678901234567890",
                                              "9007199254740993",
                                              "0.1e1"};
    return numbers[below(random, int(numbers.size()))];
}

// The name is given bare and quoted here without escaping, so it must not contain a quote or a
// backslash. The value has to be finished JSON text.
QByteArray member(Random &random, const QByteArray &name, const QByteArray &value)
{
    return space(random) + "\"" + name + "\"" + space(random) + ":" + space(random) + value
        + space(random);
}

// An object of the members given, in a random order, with some unknown ones among them.
QByteArray object(Random &random, QList<QByteArray> members, auto &&anyValue)
{
    // These names carry their own quotes, unlike those passed to member(), because text() in the
    // same choice returns a quoted literal. Two of them are names on the path to the list, so the
    // data object can get a second "links" and the root a second "data".
    static const QList<QByteArray> names = {"\"more\"", "\"links\"", "\"data\"", "\"x\""};
    // Adds 0 to 2 members; three in four take a name from the list and the rest a random text.
    for (int i = below(random, 3); i > 0; --i) {
        const QByteArray name
            = below(random, 4) ? names[below(random, int(names.size()))] : text(random);
        members.append(space(random) + name + ":" + anyValue());
    }
    // The order matters for names given twice, as either the real member or the stray one may come
    // last.
    std::shuffle(members.begin(), members.end(), random);
    return "{" + members.join(",") + space(random) + "}";
}

QByteArray value(Random &random, int depth)
{
    // Passes the depth on, so that objects nested in objects still come to an end.
    const auto any = [&random, depth] { return value(random, depth + 1); };
    // Beyond depth 4 the draw stops at case 4 and leaves out lists and objects, which ends the
    // recursion. A value started at depth 3 can thus hold containers at depths 3 and 4, and just
    // plain values at 5.
    switch (below(random, depth > 4 ? 5 : 7)) {
    case 0:
        return "null";
    case 1:
        return below(random, 2) ? "true" : "false";
    case 2:
        return number(random);
    case 3:
    case 4:
        return text(random);
    case 5: {
        QList<QByteArray> elements;
        for (int i = below(random, 4); i > 0; --i)
            elements.append(space(random) + value(random, depth + 1) + space(random));
        return "[" + elements.join(",") + "]";
    }
    default:
        return object(random, {}, any);
    }
}

// One link; now and then one that fails the detail.
QByteArray link(Random &random, int n)
{
    // Starts at depth 3 to keep the unknown members of a link small.
    const auto any = [&random] { return value(random, 3); };
    const QByteArray id = "\"obj_" + QByteArray::number(n) + "\"";
    // Some fields vary in type as well as in value: agent_id is null one time in four, and held is
    // either true or the number 1.
    QList<QByteArray> task {member(random, "status", text(random)),
                            member(random, "agent_id", below(random, 4) ? text(random) : "null"),
                            member(random, "reclaim_count", QByteArray::number(below(random, 9))),
                            member(random, "held", below(random, 2) ? "true" : "1")};
    QList<QByteArray> target {member(random, "id", id), member(random, "title", text(random)),
                              member(random, "kind", text(random)),
                              member(random, "type", "\"task\"")};
    if (below(random, 2))
        target.append(member(random, "task", object(random, task, any)));
    QList<QByteArray> members {member(random, "edge_id", text(random)),
                               member(random, "edge_type", text(random)),
                               member(random, "created_at", text(random)),
                               member(random, "target", object(random, target, any))};
    if (below(random, 3) == 0)
        members.append(member(random, "metadata", value(random, 2)));
    // About one link in 40 loses a member, which may be a required one or the optional metadata,
    // so not each such link is a bad one.
    if (below(random, 40) == 0)
        members.removeAt(below(random, int(members.size())));
    // About one in 60 is replaced by a random value, mostly something that is no link at all.
    if (below(random, 60) == 0)
        return value(random, 3);
    return object(random, members, any);
}

QByteArray randomReply(Random &random)
{
    const auto any = [&random] { return value(random, 2); };
    QList<QByteArray> links;
    // Writes 0 to 11 links and counts down, so the ids are distinct within a reply and fall from
    // first to last.
    for (int i = below(random, 12); i > 0; --i)
        links.append(space(random) + link(random, i) + space(random));
    // object() shuffles these two, so the work package may come before the list or after it, and
    // unknown members may stand between them.
    QList<QByteArray> data {member(random, "links", "[" + links.join(",") + space(random) + "]"),
                            member(random, "work_package",
                                   object(random, {member(random, "id", "\"obj_room\"")}, any))};
    QList<QByteArray> root {
        member(random, "data", object(random, data, any)),
        member(random, "meta", object(random, {member(random, "request_id", "\"r\"")}, any))};
    return space(random) + object(random, root, any) + space(random);
}

// The reply read link by link, when it is, and through the service's road both give what Qt's
// whole reading gives; counts the replies read each way.
void expectReadAsWhole(const QByteArray &body, int &byLinks, int &decoded)
{
    // The ASSERTs below leave just this function, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop their loops. A split reading that gives nullopt is no
    // failure, but one that gives a detail where the whole reading gives none is.
    const std::optional<WorkPackageDetailDTO> whole = readWhole(body);
    const std::optional<WorkPackageDetailDTO> split = decodeWorkPackageDetailReplyByLinks(body);
    if (split)
        ASSERT_EQ(split, whole) << body.toStdString();
    ASSERT_EQ(decodeWorkPackageDetailReply(body), whole) << body.toStdString();
    // Adds 0 or 1. A reply counted here has passed the comparison with the whole reading, so it is
    // counted as decoded too and byLinks never exceeds decoded.
    byLinks += split.has_value();
    decoded += whole.has_value();
}

TEST(DetailReplyFuzz, ReadsEachRandomReplyAsQtReadsItWhole)
{
    Random random(seed);
    int byLinks = 0;
    int decoded = 0;
    for (int n = 0; n < replyCount; ++n) {
        const QByteArray body = randomReply(random);
        ASSERT_NO_FATAL_FAILURE(expectReadAsWhole(body, byLinks, decoded));
    }
    // More than 375 of the 1500 replies must be read link by link. Without this the test would
    // still pass if the split decoder gave up on each reply.
    EXPECT_GT(byLinks, replyCount / 4);
    EXPECT_LT(decoded, replyCount) << "some replies have a bad link";
}

TEST(DetailReplyFuzz, CutEditedAndSplicedRepliesReadAsQtReadsThemWhole)
{
    // Another seed than the first fuzz test, so the edits start from other replies.
    Random random(seed + 1);
    // Mostly the characters that give JSON its structure, with a few that occur in escapes and
    // numbers, so one changed byte is likely to matter to the parser.
    static const QByteArray bytes = "[]{}\",:\\ \nu0e1-.";
    int byLinks = 0;
    int decoded = 0;
    for (int n = 0; n < mutationCount; ++n) {
        QByteArray body = randomReply(random);
        // Makes 1 to 3 edits. The check for an empty body is needed because a cut at 0 leaves
        // nothing, and below() must not be called with a bound of 0.
        for (int edits = 1 + below(random, 3); edits > 0 && !body.isEmpty(); --edits) {
            const int at = below(random, int(body.size()));
            switch (below(random, 5)) {
            case 0:
                body[at] = bytes[below(random, int(bytes.size()))];
                break;
            case 1:
                body.remove(at, 1 + below(random, 8));
                break;
            case 2:
                // Copies 0 to 39 bytes from elsewhere in the reply, which can repeat a name or
                // part of a link. mid() makes its own copy before the body is changed.
                body.insert(at, body.mid(below(random, int(body.size())), below(random, 40)));
                break;
            case 3:
                // Two brackets upset the nesting; 1030 go well past the 600 levels at which the
                // table shows the split reading giving up.
                body.insert(at, QByteArray("[").repeated(below(random, 2) ? 2 : 1030));
                break;
            default:
                body.truncate(at);
                break;
            }
        }
        ASSERT_NO_FATAL_FAILURE(expectReadAsWhole(body, byLinks, decoded));
    }
    // A much lower bar than for the unedited replies, more than 60 of 6000, because most edits
    // break the reply.
    EXPECT_GT(byLinks, mutationCount / 100);
    // Since byLinks cannot exceed decoded, this asks for at least one reply that the whole reading
    // decodes and the split one leaves to it.
    EXPECT_GT(decoded, byLinks) << "some read only whole";
}

} // namespace

} // namespace work_package_detail_reply_test
