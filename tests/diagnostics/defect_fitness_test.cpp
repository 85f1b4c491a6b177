// The fitness model's counting, explanations and track record; the defect labels and severity
// styles; the defect object's title and body; and how the corpus reads memory objects.
#include "diagnostics/bug_reports/defect_corpus_store.h"
#include "diagnostics/bug_reports/defect_fitness.h"
#include "diagnostics/bug_reports/defect_labels.h"
#include "diagnostics/bug_reports/defect_publisher.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace defect_fitness_test {

using namespace DefectFitness;

// Checks the counting, wording and row-reading functions on values built in place, with no server
// or clock. Defect, practice and task rows go into cells(), which groups them by agent and task
// type under a Key, and the resulting Cell values feed laneExplanation() and trackRecordLine().
// The later tests cover the two ends of that path: the JSON a filed defect is written as, and the
// reading of memory objects back into rows. Most cell tests look their result up under this one
// key.
const Key implementation {"claude", "implementation"};

// With completed set to false this gives an open card, which is how the tests show that open cards
// count for nothing.
TaskRow completedCard(QString id, qint64 criteria, bool completed = true)
{
    return TaskRow {std::move(id), QString("claude"), QString("implementation"), criteria,
                    completed};
}

// Gives a row that counts by default: agent and type are set and no dispute or claim is marked.
// Tests then change one field at a time to see it skipped.
DefectRow defectAt(QString foundAt, QString severity = "rework")
{
    DefectRow row;
    row.agentID = QString("claude");
    row.taskType = QString("implementation");
    row.foundAt = std::move(foundAt);
    row.severity = std::move(severity);
    return row;
}

TEST(DefectFitnessCells, CountsCompletedCardsTheirCriteriaAndReviews)
{
    // t1 adds 4, t2 adds 0 because its -3 is raised to zero, and t3 is open, so the sum is 4 and
    // neither 1 nor 13.
    const QHash<Key, Cell> cells = DefectFitness::cells(
        {}, {}, {completedCard("t1", 4), completedCard("t2", -3), completedCard("t3", 9, false)},
        {"t1", "t3"});
    ASSERT_EQ(cells.size(), 1);
    const Cell cell = cells.value(implementation);
    EXPECT_EQ(cell.key, implementation);
    EXPECT_EQ(cell.opportunities, 4) << "negative criteria add nothing, open cards nothing";
    // t2 still counts as a completed card although its criteria add nothing.
    EXPECT_EQ(cell.completedCards, 2);
    // t3 has a review too, but an open card's review is not counted.
    EXPECT_EQ(cell.reviewedCards, 1);

    // An open card alone makes no cell at all, not a cell full of zeros.
    EXPECT_TRUE(DefectFitness::cells({}, {}, {completedCard("t1", 4, false)}, {}).isEmpty());
    TaskRow noAgent = completedCard("t4", 4);
    // This optional holds an empty string, while the task type below holds no value. Both mean
    // that the row has no key and is skipped.
    noAgent.agentID = QString();
    TaskRow noType = completedCard("t5", 4);
    noType.taskType.reset();
    EXPECT_TRUE(DefectFitness::cells({}, {}, {noAgent, noType}, {}).isEmpty());
}

TEST(DefectFitnessCells, SortsDefectsIntoCaughtAndEscapedAndSkipsWhatDoesNotCount)
{
    struct Case
    {
        const char *name;
        DefectRow row;
        qint64 caught;
        qint64 escaped;
        double weight;
    };
    DefectRow claim = defectAt("downstream");
    // The row would otherwise count as escaped, so the claim mark alone must exclude it.
    claim.isClaim = true;
    DefectRow openDispute = defectAt("downstream");
    openDispute.disputed = true;
    // The copy stays disputed. A resolution other than "open" is what brings the row back into the
    // count.
    DefectRow settledDispute = openDispute;
    settledDispute.resolution = "upheld";
    DefectRow emptyAgent = defectAt("downstream");
    emptyAgent.agentID = QString();
    // An escape weighs 5 when blocking, 2 for rework and 0.5 when cosmetic. Severity is matched by
    // exact case, so "Blocking" falls back to 2. Caught defects add no weight, and an empty phase
    // counts as caught.
    const std::vector<Case> cases {
        {"downstream blocking", defectAt("downstream", "blocking"), 0, 1, 5.0},
        {"post completion cosmetic", defectAt("post_completion", "cosmetic"), 0, 1, 0.5},
        {"unknown severity weighs as rework", defectAt("downstream", "Blocking"), 0, 1, 2.0},
        {"at review", defectAt("at_review"), 1, 0, 0},
        {"empty phase", defectAt(""), 1, 0, 0},
        {"open dispute", openDispute, 0, 0, 0},
        {"settled dispute", settledDispute, 0, 1, 2.0},
        {"claim", claim, 0, 0, 0},
        {"empty agent", emptyAgent, 0, 0, 0},
    };
    for (const Case &c : cases) {
        const QHash<Key, Cell> cells = DefectFitness::cells({c.row}, {}, {}, {});
        // For a skipped row the hash is empty and value() returns a default Cell, so the zero
        // checks below hold for those cases as well.
        const Cell cell = cells.value(implementation);
        EXPECT_EQ(cells.isEmpty(), c.caught == 0 && c.escaped == 0) << c.name;
        EXPECT_EQ(cell.caught, c.caught) << c.name;
        EXPECT_EQ(cell.escaped, c.escaped) << c.name;
        EXPECT_DOUBLE_EQ(cell.severityWeightedEscape, c.weight) << c.name;
        EXPECT_EQ(cell.completedCards, 0) << c.name;
    }
}

TEST(DefectFitnessCells, CountsPracticesButNotClaimsOrOpenDisputes)
{
    const PracticeRow clean {QString("claude"), QString("implementation"), false, "open", false};
    PracticeRow claim = clean;
    claim.isClaim = true;
    PracticeRow disputed = clean;
    disputed.disputed = true;
    // Copied from the disputed row, so only the resolution differs. "withdrawn" settles a dispute
    // here just as "upheld" does for defects.
    PracticeRow settled = disputed;
    settled.resolution = "withdrawn";
    PracticeRow otherAgent = clean;
    otherAgent.agentID = QString("codex");
    const QHash<Key, Cell> cells
        = DefectFitness::cells({}, {clean, claim, disputed, settled, otherAgent}, {}, {});
    EXPECT_EQ(cells.size(), 2);
    // The two are the plain practice and the settled one.
    EXPECT_EQ(cells.value(implementation).cleanCompletions, 2);
    EXPECT_EQ(cells.value(Key {"codex", "implementation"}).cleanCompletions, 1);
}

TEST(DefectFitnessMeasures, TooEarlyProgressFractionsAndExplanations)
{
    // The values after the key go by position: opportunities, caught, escaped, weighted escape,
    // completed cards, reviewed cards and clean completions.
    Cell early {implementation, 5, 0, 0, 0, 2, 1, 1};
    EXPECT_TRUE(early.tooEarly());
    EXPECT_DOUBLE_EQ(early.progress(), 5.0 / 6.0);
    EXPECT_EQ(laneExplanation(early),
              "Not enough completed work to judge this lane yet (5 of 6 checkpoints). \"Too "
              "early\" is a real answer, not zero.");
    Cell many = early;
    many.opportunities = 40;
    // 40 of 6 checkpoints would be about 6.7, so progress is capped at 1.
    EXPECT_DOUBLE_EQ(many.progress(), 1.0);

    // Six opportunities is the lowest count that can be judged. One escape over 6 opportunities
    // gives 1/6, taken from the plain count and not from the weight of 2.0; 3 clean over 4
    // completed cards gives 0.75.
    const Cell judged {implementation, 6, 2, 1, 2.0, 4, 2, 3};
    EXPECT_FALSE(judged.tooEarly());
    EXPECT_DOUBLE_EQ(judged.escapeFraction(), 1.0 / 6.0);
    EXPECT_DOUBLE_EQ(judged.cleanFraction(), 0.75);
    EXPECT_EQ(laneExplanation(judged),
              "3 of 4 completions landed clean · 1 needed rework after being called done "
              "(caught 2 before that) · 2 of 4 reviewed.");

    // With no completed cards the clean fraction is 0 instead of a division by zero, and the
    // explanation leaves out the completions part. No reviewed card makes the lane unproven.
    const Cell noCards {implementation, 6, 0, 0, 0, 0, 0, 2};
    EXPECT_DOUBLE_EQ(noCards.cleanFraction(), 0);
    EXPECT_TRUE(noCards.unproven());
    EXPECT_EQ(laneExplanation(noCards),
              "0 needed rework after being called done (caught 0 before that) · none reviewed "
              "yet, so treat this as unproven.");
    // Three clean practices for two cards cannot be a true fraction, so the result is 0 and not
    // 1.5. The track record treats the same mismatch differently and limits the count to the
    // cards.
    const Cell inconsistent {implementation, 8, 0, 0, 0, 2, 1, 3};
    EXPECT_DOUBLE_EQ(inconsistent.cleanFraction(), 0);
}

TEST(DefectFitnessTrackRecord, NeedsSixCompletedCardsAndNamesTheNotes)
{
    // Ten opportunities do not help: the line depends on completed cards, and five is one short.
    const Cell five {implementation, 10, 0, 0, 0, 5, 0, 5};
    EXPECT_EQ(trackRecordLine(QList<Cell> {five}), std::nullopt);
    // Lanes are added up before the threshold is applied: 5 + 1 cards reach six. The clean counts
    // 5 + 2 make 7, shown as 6, and this lane's single escape is the one note.
    const Cell planning {Key {"claude", "planning"}, 2, 0, 1, 2.0, 1, 0, 2};
    EXPECT_EQ(
        trackRecordLine(QHash<QString, Cell> {{"implementation", five}, {"planning", planning}}),
        QString("Track record in this workspace: 6 of 6 recent completions landed clean; "
                "1 improvement note on file."));
    // A low clean share is still reported, and a count of zero takes the plural "notes".
    const Cell clean {implementation, 10, 0, 0, 0, 7, 0, 3};
    EXPECT_EQ(trackRecordLine(QList<Cell> {clean}),
              QString("Track record in this workspace: 3 of 7 recent completions landed clean; "
                      "0 improvement notes on file."));
}

TEST(DefectLabels, CategoryLabelsAndSeverityStyles)
{
    // Ids without a fixed label are split at underscores, with blanks and empty pieces dropped.
    // The first word is capitalised and its other letters lowered, while later words keep their
    // case, so "SCOPE_Drift" becomes "Scope Drift". If nothing is left, the label is "Defect".
    const std::vector<std::pair<QString, QString>> labels {
        {"missed_requirement", "Missed requirement"},
        {"handoff_gap", "Handoff gap"},
        {"scope_drift", "Scope drift"},
        {"  stale__context ", "Stale context"},
        {"", "Defect"},
        {"_", "Defect"},
        {"SCOPE_Drift", "Scope Drift"},
    };
    for (const auto &[id, label] : labels)
        EXPECT_EQ(defectCategoryLabel(id), label) << id.toStdString();

    const DefectSeverityStyle blocking = defectSeverityStyle("blocking");
    EXPECT_EQ(
        blocking,
        (DefectSeverityStyle {"Blocking", "exclamationmark.octagon.fill", "#F87171", "#FF453A"}));
    EXPECT_EQ(defectSeverityStyle("cosmetic"),
              (DefectSeverityStyle {"Cosmetic", "paintbrush.pointed.fill", "#AEB8C6", "#6E6E73"}));
    const DefectSeverityStyle rework {"Rework", "exclamationmark.triangle.fill", "#F5B84B",
                                      "#FF9F0A"};
    // Unknown, empty and differently cased ids all get the rework style, which agrees with the
    // weight they get in the cells.
    for (const QString id : {"rework", "Blocking", "", "major"})
        EXPECT_EQ(defectSeverityStyle(id), rework) << id.toStdString();
}

TEST(DefectObject, TitleAndBody)
{
    // The criterion and the note carry outer blanks on purpose, to show that both are trimmed
    // before they are stored.
    DefectPublisher::Draft draft {"task_1",
                                  QString("implementation"),
                                  3,
                                  QString("claude"),
                                  "  ship the lane  ",
                                  " half of it\n",
                                  "missed_requirement",
                                  "blocking",
                                  "execution",
                                  true};
    EXPECT_EQ(DefectPublisher::title(draft), "Defect: ship the lane");
    const QJsonObject body = DefectPublisher::objectBody(draft);
    EXPECT_EQ(body.value("type").toString(), "defect");
    EXPECT_EQ(body.value("metadata").toObject(), (QJsonObject {{"kind", "bug"}, {"defect", true}}));
    EXPECT_EQ(body.value("title").toString(), "Defect: ship the lane");
    const QJsonObject content = body.value("content").toObject();
    // The trimmed criterion appears three times: in the title, as what was asked and as the quoted
    // requirement. The one card id serves as both origin_task and detected_on_task.
    const QJsonObject expected {
        {"defect_class", "missed_requirement"},
        {"severity", "blocking"},
        {"title", "Defect: ship the lane"},
        {"evidence", QJsonObject {{"asked", "ship the lane"}, {"delivered", "half of it"}}},
        {"requirement_ref",
         QJsonObject {{"source", "acceptance_criteria"}, {"quote", "ship the lane"}}},
        {"origin_task", "task_1"},
        {"detected_on_task", "task_1"},
        {"blamed_stage", "execution"},
        {"found_at", "at_review"},
        {"attribution_basis", "human"},
        {"attribution_confidence", 1.0},
        {"detector", "review"},
        {"criteria_total", 3},
        {"disputed", false},
        {"resolution", "open"},
        {"attributed_agent", "claude"},
        {"task_type", "implementation"},
    };
    // Comparing the whole object also catches an extra key, which checks of single values would
    // not.
    EXPECT_EQ(content, expected);

    // The cut to 80 characters applies to the criterion alone, so with the 8 characters of
    // "Defect: " the title is 88 long.
    draft.criterion = QString(120, QChar('x'));
    EXPECT_EQ(DefectPublisher::title(draft), "Defect: " + QString(80, QChar('x')));
    // A criterion of blanks only is empty once trimmed, and the title then uses the label of the
    // defect class.
    draft.criterion = "   ";
    draft.defectClass = "scope_drift";
    // An empty agent id and a missing task type are treated alike: the key is left out of the
    // content.
    draft.attributedAgentId = QString();
    draft.cardTaskType.reset();
    draft.deliveredNote.clear();
    // This flag alone decides the requirement's source: "acceptance_criteria" when true, "chat"
    // when false.
    draft.fromAcceptanceCriteria = false;
    EXPECT_EQ(DefectPublisher::title(draft), "Defect: Scope drift");
    const QJsonObject bare = DefectPublisher::objectBody(draft).value("content").toObject();
    EXPECT_FALSE(bare.contains("attributed_agent"));
    EXPECT_FALSE(bare.contains("task_type"));
    EXPECT_EQ(bare.value("evidence").toObject().value("delivered").toString(), "");
    EXPECT_EQ(bare.value("requirement_ref").toObject().value("source").toString(), "chat");
}

MemoryObjectDTO object(QString type, QByteArray content, QByteArray metadata = {},
                       QString createdAt = "2026-03-01T00:00:00Z", QString title = {})
{
    MemoryObjectDTO dto;
    // Must come before the next line, which moves type away.
    dto.id = "obj_" + type;
    dto.type = std::move(type);
    dto.title = std::move(title);
    // Empty bytes leave the field unset, so a test can tell an object without content from one
    // whose content is an empty JSON object.
    if (!content.isEmpty())
        dto.content = JSONValue::decode(content);
    if (!metadata.isEmpty())
        dto.metadata = JSONValue::decode(metadata);
    dto.createdAt = std::move(createdAt);
    return dto;
}

TEST(DefectCorpusRows, ReadTheContentWithTheirDefaults)
{
    // With no content at all, agent and type have no value while the other fields take defaults,
    // so such a defect still reads as open rework.
    const DefectFitness::DefectRow bare = DefectCorpusStore::defectRow(object("defect", {}));
    EXPECT_EQ(bare.agentID, std::nullopt);
    EXPECT_EQ(bare.taskType, std::nullopt);
    EXPECT_EQ(bare.foundAt, "");
    EXPECT_EQ(bare.severity, "rework");
    EXPECT_FALSE(bare.disputed);
    EXPECT_EQ(bare.resolution, "open");
    EXPECT_FALSE(bare.isClaim);

    // Claims go through the same reader as defects; the object's type sets isClaim, not anything
    // in the content.
    const DefectFitness::DefectRow claim = DefectCorpusStore::defectRow(
        object("defect_claim", R"({"attributed_agent":"claude","task_type":"review",
                "found_at":"downstream","severity":"","disputed":"true","resolution":"upheld"})"));
    EXPECT_EQ(claim.agentID, QString("claude"));
    EXPECT_EQ(claim.taskType, QString("review"));
    EXPECT_EQ(claim.foundAt, "downstream");
    EXPECT_EQ(claim.severity, "rework") << "an empty severity is none";
    EXPECT_FALSE(claim.disputed) << "only a JSON bool disputes";
    EXPECT_EQ(claim.resolution, "upheld");
    EXPECT_TRUE(claim.isClaim);
    // The counterpart of the quoted "true" above: a real JSON bool does mark the dispute.
    EXPECT_TRUE(DefectCorpusStore::defectRow(object("defect", R"({"disputed":true})")).disputed);

    EXPECT_TRUE(DefectCorpusStore::practiceRow(object("practice_claim", "{}")).isClaim);
    EXPECT_EQ(
        DefectCorpusStore::practiceRow(object("practice", R"({"task_type":"design"})")).agentID,
        std::nullopt);

    struct TaskCase
    {
        QByteArray content;
        QByteArray metadata;
        std::optional<QString> agent;
        qint64 criteria;
        bool completed;
    };
    // Criteria are cut to a whole number, 3.9 to 3, while a string or a number beyond the qint64
    // range gives 0. Only the exact status "completed" counts. The agent is read from a claim
    // object, so a claim that is a plain string, or one with an empty id, names nobody.
    const std::vector<TaskCase> tasks {
        {R"({"criteria_total":3.9,"status":"completed"})", R"({"claim":{"agent_id":"codex"}})",
         QString("codex"), 3, true},
        {R"({"criteria_total":"3","status":"complete"})", R"({"claim":{"agent_id":""}})",
         std::nullopt, 0, false},
        {R"({"status":"Completed"})", R"({"claim":"codex"})", std::nullopt, 0, false},
        {R"({"criteria_total":1e300})", {}, std::nullopt, 0, false},
    };
    for (const TaskCase &c : tasks) {
        const DefectFitness::TaskRow row
            = DefectCorpusStore::taskRow(object("task", c.content, c.metadata));
        EXPECT_EQ(row.objectId, "obj_task");
        EXPECT_EQ(row.agentID, c.agent) << c.content.toStdString();
        EXPECT_EQ(row.criteriaTotal, c.criteria) << c.content.toStdString();
        EXPECT_EQ(row.completed, c.completed) << c.content.toStdString();
    }

    // Two reviews of one card collapse into a single id, and an empty task_id is dropped.
    EXPECT_EQ(DefectCorpusStore::reviewedTaskIds({object("review", R"({"task_id":"t1"})"),
                                                  object("review", R"({"task_id":"t1"})"),
                                                  object("review", R"({"task_id":""})")}),
              QSet<QString> {"t1"});
}

TEST(DefectCorpusRows, RecentPracticesAreTheThreeNewestOfEachAgent)
{
    QList<MemoryObjectDTO> practices;
    // Added out of date order, so the expected list only comes out if the practices are sorted by
    // creation time.
    for (int day : {1, 3, 2, 4}) {
        practices.append(object("practice", R"({"attributed_agent":"claude","task_type":"design"})",
                                {}, QString("2026-03-0%1T09:00:00Z").arg(day),
                                QString("day %1").arg(day)));
    }
    // This claim and the practice without an agent are dated later than all the others, so either
    // would come first if it were not filtered out.
    practices.append(object("practice_claim", R"({"attributed_agent":"claude"})", {},
                            "2026-03-09T00:00:00Z", "a claim"));
    practices.append(
        object("practice", R"({"task_type":"design"})", {}, "2026-03-09T00:00:00Z", "nobody's"));
    // An empty task type is read as none, yet the practice is still kept for its agent.
    practices.append(object("practice", R"({"attributed_agent":"codex","task_type":""})", {},
                            "2026-03-01T00:00:00Z", "codex's"));
    const auto recent = DefectCorpusStore::buildRecentPractices(practices);
    EXPECT_EQ(recent.size(), 2);
    using Summary = DefectCorpus::PracticeSummary;
    // Newest first, and day 1 falls out as the fourth.
    EXPECT_EQ(recent.value("claude"),
              (QList<Summary> {{"day 4", QString("design")},
                               {"day 3", QString("design")},
                               {"day 2", QString("design")}}));
    EXPECT_EQ(recent.value("codex"), (QList<Summary> {{"codex's", std::nullopt}}));
}

} // namespace defect_fitness_test
