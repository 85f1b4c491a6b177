/*
 * Checks the rules for an intake request by calling the functions directly, with no server or
 * socket. The single steps come first: origin, form and JSON bodies, filename, type and agent.
 * parseIntakeRequest is then tested as the whole that joins the steps for a request and stops at
 * the first fault. Decoding gives either a value or an IntakeError, and the helpers errorOf and
 * requestOf take out the side a test expects.
 */
#include "diagnostics/loopback/intake_request.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace intake_request_test {

namespace {

// Just the text to compare with; nothing has to listen on this port.
const QString ownOrigin = QStringLiteral("http://127.0.0.1:8765");

// The head of a form post without a token header. Without an argument it has no origin either, as
// from a client that is no browser.
IntakeRequestHead formHead(std::optional<QString> origin = std::nullopt)
{
    return {std::move(origin), QStringLiteral("application/x-www-form-urlencoded"), std::nullopt};
}

// Gives an empty error if the decoding succeeded, so a comparison with an expected error fails
// instead of throwing.
IntakeError errorOf(const IntakeDecoding &decoding)
{
    const auto *error = std::get_if<IntakeError>(&decoding);
    return error ? *error : IntakeError {};
}

// If the decoding failed, the test fails with the error's message and goes on with an empty
// request, so the later checks still run.
IntakeRequest requestOf(const IntakeDecoding &decoding)
{
    const auto *request = std::get_if<IntakeRequest>(&decoding);
    EXPECT_NE(request, nullptr) << errorOf(decoding).message.toStdString();
    return request ? *request : IntakeRequest {};
}

} // namespace

struct OriginCase
{
    const char *name;
    std::optional<QString> origin;
    // The server's own origin; a null string stands for a server that is not bound to a port yet.
    QString expected;
    bool allowed;
};

class IntakeOrigin : public ::testing::TestWithParam<OriginCase>
{
};

TEST_P(IntakeOrigin, PassesBrowserlessFileAndOwnOriginsOnly)
{
    EXPECT_EQ(isIntakeOriginAllowed(GetParam().origin, GetParam().expected), GetParam().allowed);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(IntakeRequest, IntakeOrigin, ::testing::Values(
    OriginCase{"Absent", std::nullopt, ownOrigin, true},
    OriginCase{"Empty", QString(""), ownOrigin, true},
    OriginCase{"Null", QString("null"), ownOrigin, true},
    OriginCase{"NullInCapitals", QString("NULL"), ownOrigin, true},
    OriginCase{"FileInAnyCase", QString("FILE://"), ownOrigin, true},
    OriginCase{"OwnOrigin", QString("HTTP://127.0.0.1:8765"), ownOrigin, true},
    OriginCase{"AnotherPort", QString("http://127.0.0.1:8766"), ownOrigin, false},
    OriginCase{"AnotherSite", QString("https://example.com"), ownOrigin, false},
    OriginCase{"UnboundServerRefusesOrigins", QString("http://127.0.0.1:8765"), QString(), false},
    OriginCase{"UnboundServerStillPassesFiles", QString("file://"), QString(), true}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(IntakeFormBody, DecodesPlusesEscapesAndSkipsEmptyKeys)
{
    // One body for all the rules: an empty piece between "&&", a key without '=', a value without
    // a key, broken escapes and a repeated key.
    const IntakeFields fields = decodeIntakeFormBody(
        "token=a+b%2Bc&&flag&=dropped&name=%zz+x&name2=caf%C3%A9&bad=%FF&dup=1&dup=2");
    // A plus becomes a space before the escapes are decoded; the other way round, "%2B" would end
    // up as a space as well.
    EXPECT_EQ(fields.value("token"), "a b+c");
    EXPECT_TRUE(fields.contains("flag"));
    EXPECT_EQ(fields.value("flag"), "");
    EXPECT_FALSE(fields.contains(""));
    // The plus in the same value is still turned into a space; only the escape is left alone.
    EXPECT_EQ(fields.value("name"), "%zz x") << "an escape that does not decode stays as sent";
    EXPECT_EQ(fields.value("name2"), QString::fromUtf8("café"));
    EXPECT_EQ(fields.value("bad"), "%FF") << "escapes that are not UTF-8 stay as sent";
    // The last of two equal keys wins.
    EXPECT_EQ(fields.value("dup"), "2");
    // token, flag, name, name2, bad and dup; the empty piece and "=dropped" leave no entry.
    EXPECT_EQ(fields.size(), 6);
}

TEST(IntakeJSONBody, KeepsStringsSkipsNullsAndWritesStructuredContentSorted)
{
    // The keys are given out of order and one value holds a slash, to pin down the exact text that
    // structured content is turned into.
    const auto decoded = decodeIntakeJSONBody(
        R"({"filename":"a.json","note":null,"content":{"b":1,"a":[1,2],"u":"x/y"}})");
    const IntakeFields fields = std::get<IntakeFields>(decoded);
    EXPECT_EQ(fields.value("filename"), "a.json");
    // A null counts as not sent, so a default can take its place later.
    EXPECT_FALSE(fields.contains("note"));
    // Compact, with sorted keys and the slash written as "\/". An exact comparison, so a change of
    // JSON writer would show here.
    EXPECT_EQ(fields.value("content"), R"({"a":[1,2],"b":1,"u":"x\/y"})");
}

struct JSONErrorCase
{
    const char *name;
    QByteArray body;
    QString message;
};

class IntakeJSONRefusal : public ::testing::TestWithParam<JSONErrorCase>
{
};

// An object is accepted for `content` alone; under "note" it is refused, as are numbers and
// booleans under the fields tried here. The message names the offending field.
TEST_P(IntakeJSONRefusal, AnswersBadRequestWithTheMessage)
{
    const auto decoded = decodeIntakeJSONBody(GetParam().body);
    // Stops the test here if fields came back, since std::get on the next line would throw.
    ASSERT_TRUE(std::holds_alternative<IntakeError>(decoded));
    EXPECT_EQ(std::get<IntakeError>(decoded),
              (IntakeError {QStringLiteral("400 Bad Request"), GetParam().message}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(IntakeRequest, IntakeJSONRefusal, ::testing::Values(
    JSONErrorCase{"NotJSON", "{oops", "Invalid JSON body."},
    JSONErrorCase{"TopLevelArray", "[1,2]", "Invalid JSON body."},
    JSONErrorCase{"Empty", "", "Invalid JSON body."},
    JSONErrorCase{"NumberContent", R"({"content":5})", "The content field must be a string."},
    JSONErrorCase{"NumberFilename", R"({"filename":7})", "The filename field must be a string."},
    JSONErrorCase{"ObjectElsewhere", R"({"note":{"a":1}})", "The note field must be a string."},
    JSONErrorCase{"Boolean", R"({"room":true})", "The room field must be a string."}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

struct FilenameCase
{
    const char *name;
    std::optional<QString> given;
    // The name after trimming, or empty if it must be refused.
    std::optional<QString> valid;
};

class IntakeFilename : public ::testing::TestWithParam<FilenameCase>
{
};

// Trimming comes first, so "  notes.md \n" passes while a tab inside a name does not. Only "." and
// ".." as whole names are refused; "..notes" and ".env" pass. The limit is 200 characters, and 201
// is refused, not cut. The case with \x7f splits its literal because the 'b' after it would be
// read as another hex digit.
TEST_P(IntakeFilename, RefusesFoldersSeparatorsAndControlCharacters)
{
    EXPECT_EQ(validIntakeFilename(GetParam().given), GetParam().valid);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(IntakeRequest, IntakeFilename, ::testing::Values(
    FilenameCase{"Absent", std::nullopt, std::nullopt},
    FilenameCase{"Blank", QString(" \n "), std::nullopt},
    FilenameCase{"Trimmed", QString("  notes.md \n"), QString("notes.md")},
    FilenameCase{"Slash", QString("a/b.md"), std::nullopt},
    FilenameCase{"Backslash", QString("a\\b.md"), std::nullopt},
    FilenameCase{"Dot", QString("."), std::nullopt},
    FilenameCase{"DotDot", QString(".."), std::nullopt},
    FilenameCase{"StartsWithDots", QString("..notes"), QString("..notes")},
    FilenameCase{"Hidden", QString(".env"), QString(".env")},
    FilenameCase{"Tab", QString("a\tb.md"), std::nullopt},
    FilenameCase{"Delete", QString("a\x7f" "b"), std::nullopt},
    FilenameCase{"TwoHundred", QString(200, u'x'), QString(200, u'x')},
    FilenameCase{"TwoHundredAndOne", QString(201, u'x'), std::nullopt},
    // Counted in characters a person sees: 200 accented letters of two code points each.
    FilenameCase{"CombiningMarks", QString("e\u0301").repeated(200), QString("e\u0301").repeated(200)}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

struct MIMECase
{
    const char *name;
    QString filename;
    std::optional<QString> mime;
    // The type as it is kept, or empty if the given one is refused.
    std::optional<QString> stored;
};

class IntakeMIME : public ::testing::TestWithParam<MIMECase>
{
};

// A given type wins over the extension: a.txt sent as "IMAGE/SVG+XML" is stored as
// "image/svg+xml". An empty one counts as not given. A charset is accepted after text/html but not
// after application/json, and a leading space is enough to refuse. Without a given type, an
// unknown or missing extension falls back to text/plain.
TEST_P(IntakeMIME, TakesAnAcceptedTypeOrTheExtensionsRow)
{
    EXPECT_EQ(resolveIntakeMIME(GetParam().filename, GetParam().mime), GetParam().stored);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(IntakeRequest, IntakeMIME, ::testing::Values(
    MIMECase{"MarkdownByExtension", "notes.md", std::nullopt, QString("text/markdown")},
    MIMECase{"HTMLInCapitals", "PAGE.HTML", std::nullopt, QString("text/html")},
    MIMECase{"YAML", "a.yml", std::nullopt, QString("text/yaml")},
    MIMECase{"SVG", "a.svg", std::nullopt, QString("image/svg+xml")},
    MIMECase{"UnknownExtension", "blob.bin", std::nullopt, QString("text/plain")},
    MIMECase{"NoExtension", "README", std::nullopt, QString("text/plain")},
    MIMECase{"EmptyMIMEUsesExtension", "a.csv", QString(""), QString("text/csv")},
    MIMECase{"GivenInCapitals", "a.txt", QString("IMAGE/SVG+XML"), QString("image/svg+xml")},
    MIMECase{"TextWithCharset", "a.txt", QString("text/html; charset=utf-8"), QString("text/html; charset=utf-8")},
    MIMECase{"JSONWithCharset", "a.json", QString("application/json; charset=utf-8"), std::nullopt},
    MIMECase{"Image", "a.png", QString("image/png"), std::nullopt},
    MIMECase{"NotTrimmed", "a.txt", QString(" text/plain"), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(IntakeAgent, CreditsTheFirstOnlineAgentWithAKindUnderItsCanonicalId)
{
    // The order matters: the first entry fails for want of a kind, the second is offline, and the
    // third is the first to meet both conditions.
    const QList<IntakeRosterEntry> roster {
        {.agentId = "Claude", .hasKind = false, .isOnline = true},
        {.agentId = "claude", .hasKind = true, .isOnline = false},
        {.agentId = "claude-mcp", .hasKind = true, .isOnline = true},
        {.agentId = "codex", .hasKind = true, .isOnline = true},
    };
    // The sent id is trimmed, and the answer is the id from the roster, "claude-mcp", not the
    // "claude-code" that was sent.
    EXPECT_EQ(resolveIntakeAgent(QString(" claude-code\n"), roster, true), "claude-mcp");
    EXPECT_EQ(resolveIntakeAgent(QString("claude-code"), roster, false), std::nullopt)
        << "a roster that has not loaded credits nobody";
    EXPECT_EQ(resolveIntakeAgent(QString("  "), roster, true), std::nullopt);
    EXPECT_EQ(resolveIntakeAgent(std::nullopt, roster, true), std::nullopt);
    // The roster holds just the offline "claude" here, so even an exact match is not credited.
    EXPECT_EQ(resolveIntakeAgent(QString("claude"), {roster[1]}, true), std::nullopt)
        << "an offline match gives no credit";
}

TEST(IntakeParsing, AFormPostBecomesARequestWithDefaults)
{
    // "+notes.md+" decodes to a name with a space on either side and is trimmed. The empty room
    // counts as not sent, the note falls back to "Saved " and the name, and a title of 130 letters
    // is cut to 120.
    const IntakeRequest request = requestOf(parseIntakeRequest(
        formHead(QStringLiteral("null")),
        "token=T&filename=+notes.md+&content=%23+Hi&room=&agent_id=&page=" + QByteArray(130, 'p'),
        ownOrigin));
    EXPECT_EQ(request.token, "T");
    EXPECT_EQ(request.filename, "notes.md");
    EXPECT_EQ(request.mime, "text/markdown");
    EXPECT_EQ(request.content, "# Hi");
    EXPECT_EQ(request.note, "Saved notes.md");
    EXPECT_EQ(request.roomQuery, std::nullopt);
    EXPECT_EQ(request.agentIdField, QString("")) << "an agent id is kept as sent";
    EXPECT_EQ(request.pageTitle, QString(120, u'p'));

    // Three pluses decode to three spaces, which count as content, while a page title of one space
    // counts as none. The missing agent_id is empty here, unlike the "" kept above.
    const IntakeRequest spaces = requestOf(parseIntakeRequest(
        formHead(), "filename=a.txt&content=+++&note=N&room=obj_1&page=+", ownOrigin));
    EXPECT_EQ(spaces.content, "   ") << "content is not trimmed";
    EXPECT_EQ(spaces.note, "N");
    EXPECT_EQ(spaces.roomQuery, "obj_1");
    EXPECT_EQ(spaces.agentIdField, std::nullopt);
    EXPECT_EQ(spaces.pageTitle, std::nullopt);
    // A request without a token still parses: the parser hands the token on and does not judge it.
    EXPECT_EQ(spaces.token, std::nullopt);
}

TEST(IntakeParsing, TheTokenHeaderWinsEvenWhenEmpty)
{
    IntakeRequestHead head = formHead();
    // Present but empty, which is not the same as absent: presence alone decides that the body's
    // "right" is not used.
    head.intakeToken = QString("");
    const IntakeRequest request
        = requestOf(parseIntakeRequest(head, "token=right&filename=a.txt&content=x", ownOrigin));
    EXPECT_EQ(request.token, QString(""));
}

TEST(IntakeParsing, JSONBodiesAreReadByTheirContentType)
{
    // Type in mixed case and with a parameter, to show that neither keeps the body from being read
    // as JSON.
    const IntakeRequestHead head {std::nullopt, QStringLiteral("Application/JSON; charset=utf-8"),
                                  std::nullopt};
    const IntakeRequest request = requestOf(parseIntakeRequest(
        head, R"({"filename":"n.md","content":"x","note":null,"token":"T"})", ownOrigin));
    EXPECT_EQ(request.note, "Saved n.md");
    EXPECT_EQ(request.token, "T");
    // An error from decoding the body is passed on unchanged.
    EXPECT_EQ(errorOf(parseIntakeRequest(head, R"({"filename":3})", ownOrigin)).message,
              "The filename field must be a string.");
}

// Shares its name with a struct of other fields in intake_endpoint_test; the named namespaces keep
// the two apart.
struct RefusalCase
{
    const char *name;
    IntakeRequestHead head;
    QByteArray body;
    IntakeError error;
};

class IntakeRefusal : public ::testing::TestWithParam<RefusalCase>
{
};

// Most of the rows carry two faults and expect the earlier one. The order is origin, upload, body,
// name, type, content: "filename=a/b&mime=image/png" answers for the name, and
// "filename=a.png&mime=image/png" without content answers for the type.
TEST_P(IntakeRefusal, AnswersTheFirstFaultInOrder)
{
    EXPECT_EQ(errorOf(parseIntakeRequest(GetParam().head, GetParam().body, ownOrigin)),
              GetParam().error);
}

// The endpoint tests spell out the same texts for origin, upload, name and type, so a change of
// wording has to be made in both places.
const IntakeError originError {"403 Forbidden", "This page's origin is not allowed."};
const IntakeError uploadError {
    "415 Unsupported Media Type",
    "File uploads are not supported. Put the content in a hidden field."};
const IntakeError nameError {"400 Bad Request",
                             "A valid filename is required (no folders, no path separators)."};
const IntakeError typeError {"400 Bad Request", "That file type is not accepted here."};
const IntakeError contentError {"400 Bad Request", "The content field is empty."};

// clang-format off
INSTANTIATE_TEST_SUITE_P(IntakeRequest, IntakeRefusal, ::testing::Values(
    RefusalCase{"OriginBeforeEverything", {QString("http://127.0.0.1:9999"), QString("multipart/form-data"), {}}, "", originError},
    RefusalCase{"UploadBeforeTheBody", {{}, QString("Multipart/Form-Data; boundary=x"), {}}, "{bad", uploadError},
    RefusalCase{"BodyBeforeTheName", {{}, QString("application/json"), {}}, "[]", {"400 Bad Request", "Invalid JSON body."}},
    RefusalCase{"NameBeforeTheType", formHead(), "filename=a/b&mime=image/png", nameError},
    RefusalCase{"NoName", formHead(), "content=x", nameError},
    RefusalCase{"TypeBeforeTheContent", formHead(), "filename=a.png&mime=image/png", typeError},
    RefusalCase{"NoContent", formHead(), "filename=a.txt", contentError},
    RefusalCase{"EmptyContent", formHead(), "filename=a.txt&content=", contentError},
    RefusalCase{"AnyOtherTypeReadsAsAForm", {{}, QString("text/plain"), {}}, "filename=..", nameError}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

} // namespace intake_request_test
