// The stand-in's MarrowQL interpreter over a small workspace: each form's answer, the search's
// MATCH kept, and the refusals by code.
#include "marrowql_interpreter.h"

#include <QJsonArray>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace marrowql_interpreter_test {

using LocalCloud::MarrowQL::Refusal;

namespace {

QJsonObject object(const QString &id, const QString &type, const QString &title,
                   const QString &source = {}, const QString &body = {})
{
    QJsonObject made {{"id", id}, {"type", type}, {"title", title}};
    if (!source.isEmpty())
        made.insert("metadata", QJsonObject {{"source", source}});
    if (!body.isEmpty())
        made.insert("content", QJsonObject {{"body", body}});
    return made;
}

QJsonObject relationship(const QString &id, const QString &source, const QString &target,
                         const QString &type)
{
    return {{"id", id}, {"source_object_id", source}, {"target_object_id", target}, {"type", type}};
}

const QList<QJsonObject> objects {
    object("obj_123", "architecture_decision", "Auth flow", "cursor",
           "Tokens live in the keyring."),
    object("obj_2", "task", "Rotate auth keys", "manual"),
    object("obj_3", "research_note", "Key storage study", {}, "Compared three stores."),
    object("obj_4", "task", "Write docs"),
    object("obj_5", "note", "Far away"),
};
const QList<QJsonObject> relationships {
    relationship("rel_1", "obj_123", "obj_3", "derived_from"),
    relationship("rel_2", "obj_2", "obj_123", "derived_from"),
    relationship("rel_3", "obj_3", "obj_5", "derived_from"),
    relationship("rel_4", "obj_4", "obj_5", "references"),
};

QStringList ids(const QJsonArray &array, const char *key = "id")
{
    QStringList out;
    for (const QJsonValue &value : array)
        out << value.toObject().value(QLatin1String(key)).toString();
    return out;
}

struct Answered
{
    const char *name;
    const char *query;
    const char *operation;
    QStringList objectIds;
};

class InterpreterAnswers : public testing::TestWithParam<Answered>
{
};

TEST_P(InterpreterAnswers, ListTheObjectsOfEachForm)
{
    const auto answered = LocalCloud::MarrowQL::run(GetParam().query, objects, relationships);
    ASSERT_TRUE(std::holds_alternative<QJsonObject>(answered))
        << std::get<Refusal>(answered).code.toStdString() << ": "
        << std::get<Refusal>(answered).message.toStdString();
    const QJsonObject &answer = std::get<QJsonObject>(answered);
    EXPECT_EQ(answer.value("operation").toString(), GetParam().operation);
    EXPECT_EQ(ids(answer.value("objects").toArray()), GetParam().objectIds);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, InterpreterAnswers,
    testing::Values(
        Answered {
            "SearchMatch",
            R"(MATCH entity(x) WHERE x.type = "task" AND x.title CONTAINS "AUTH" RETURN x LIMIT 50)",
            "match",
            {"obj_2"}},
        Answered {"SearchSource",
                  R"(MATCH entity(x) WHERE x.source = "cursor" RETURN x LIMIT 5)",
                  "match",
                  {"obj_123"}},
        Answered {"ExampleOne",
                  "MATCH entity(d :architecture_decision)\nWHERE d.title CONTAINS \"auth\"\n"
                  "RETURN d LIMIT 25",
                  "match",
                  {"obj_123"}},
        Answered {"ExampleTwoEitherWay",
                  "MATCH entity(x :task)\n  CONNECTED TO entity(p) VIA :derived_from ASSERTED\n"
                  "RETURN x LIMIT 50",
                  "match",
                  {"obj_2"}},
        Answered {"ConnectedToATypedPartner",
                  "MATCH entity(x) CONNECTED TO entity(p :research_note) VIA :derived_from "
                  "RETURN x LIMIT 50",
                  "match",
                  {"obj_123", "obj_5"}},
        Answered {"ExampleFourOutgoing",
                  "TRACE obj_123 VIA :derived_from DEPTH 5",
                  "trace",
                  {"obj_3", "obj_5"}},
        Answered {"ExampleFiveWithinTwoHops",
                  "CONTEXT FOR obj_123 DEPTH 2 INCLUDE evidence",
                  "context",
                  {"obj_123", "obj_3", "obj_2", "obj_5"}},
        Answered {"EscapedText",
                  R"(MATCH entity(x) WHERE x.title CONTAINS "a\"b\\c" RETURN x LIMIT 5)",
                  "match",
                  {}}),
    [](const testing::TestParamInfo<Answered> &info) { return info.param.name; });

TEST(Interpreter, AnswersCarryTheirPartsAndMetadata)
{
    const auto run = [](const char *query) {
        return std::get<QJsonObject>(LocalCloud::MarrowQL::run(query, objects, relationships));
    };
    const QJsonObject trace = run("TRACE obj_123 VIA :derived_from DEPTH 1");
    EXPECT_EQ(trace.value("root").toObject().value("id"), "obj_123");
    EXPECT_EQ(ids(trace.value("chain").toArray()), QStringList({"rel_1"}));
    EXPECT_TRUE(trace.value("metadata").toObject().value("truncated").toBool());
    const QJsonObject evidence = run("CONTEXT FOR obj_123 DEPTH 1 INCLUDE evidence");
    EXPECT_EQ(ids(evidence.value("evidence").toArray(), "object_id"),
              QStringList({"obj_123", "obj_3"}));
    const QJsonObject asOf
        = run(R"(CONTEXT FOR obj_123 DEPTH 2 INCLUDE relationships AS OF "2025-01-01T00:00:00Z")");
    EXPECT_EQ(ids(asOf.value("relationships").toArray()), QStringList({"rel_1", "rel_2", "rel_3"}));
    EXPECT_EQ(asOf.value("metadata").toObject().value("as_of"), "2025-01-01T00:00:00Z");
    const QJsonObject capped = run("MATCH entity(x) RETURN x LIMIT 500");
    EXPECT_EQ(capped.value("metadata").toObject().value("limit").toInt(), 100);
    const QJsonObject cut = run("MATCH entity(x) RETURN x LIMIT 2");
    EXPECT_TRUE(cut.value("metadata").toObject().value("truncated").toBool());
    const QJsonObject first = cut.value("objects").toArray().first().toObject();
    EXPECT_EQ(first.value("metadata_json"), R"({"source":"cursor"})");
}

struct Refused
{
    const char *name;
    const char *query;
    const char *code;
};

class InterpreterRefusals : public testing::TestWithParam<Refused>
{
};

TEST_P(InterpreterRefusals, NameTheirCode)
{
    const auto answered = LocalCloud::MarrowQL::run(GetParam().query, objects, relationships);
    ASSERT_TRUE(std::holds_alternative<Refusal>(answered));
    EXPECT_EQ(std::get<Refusal>(answered).code, GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, InterpreterRefusals,
    testing::Values(
        Refused {"Unclosed", R"(MATCH entity(x) WHERE x.title CONTAINS "auth RETURN x LIMIT 5)",
                 "unterminated_string"},
        Refused {"Similar",
                 "MATCH entity(x)\nSIMILAR TO \"rate limiting strategy\" THRESHOLD 0.75\n"
                 "RETURN x LIMIT 20",
                 "not_implemented"},
        Refused {"UnknownObject", "TRACE obj_404 VIA :derived_from DEPTH 2", "invalid_query"},
        Refused {"Write", "CREATE entity(x)", "parse_error"},
        Refused {"LowerCase", "match entity(x) RETURN x LIMIT 5", "parse_error"},
        Refused {"TrailingWords", "TRACE obj_123 VIA :derived_from DEPTH 2 NOW", "parse_error"},
        Refused {"Empty", "   ", "parse_error"}),
    [](const testing::TestParamInfo<Refused> &info) { return info.param.name; });

TEST(Interpreter, AParseErrorNamesTheToken)
{
    const auto answered = LocalCloud::MarrowQL::run("DELETE obj_123", objects, relationships);
    EXPECT_EQ(std::get<Refusal>(answered).message, "Unexpected token \"DELETE\".");
}

} // namespace
} // namespace marrowql_interpreter_test
