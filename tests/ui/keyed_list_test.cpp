// Every list a person can focus acts on the keys a list takes, driven by real key events: the
// keyboard arrives on its first row it can open, the arrows move the current row (passing over a
// label) and mark it, Return, Enter and Space open it as a click does, once; a list of choices
// keeps clicks and Space for its choosing and Return chooses the current row. A scan of the
// sources finds every item view the screens make and fails on one that is not attached.
#include "test_environment.h"
#include "ui/kit/keyed_list.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFocusEvent>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The file's own namespace: test programs compile several files as one unit.
namespace keyed_list_test {

namespace {

// A window holding one list of four rows, the second a label no key opens.
struct ListKind
{
    const char *name;
    std::function<QAbstractItemView *(QWidget *parent, QList<int> &opened)> make;
};

void fillRows(QStandardItemModel &model)
{
    for (const char *text : {"First room", "RECENT", "Second room", "Third room"}) {
        auto *item = new QStandardItem(QString::fromLatin1(text));
        if (QByteArray(text) == "RECENT")
            item->setFlags(Qt::NoItemFlags);
        model.appendRow(item);
    }
}

// A list view over a model, choosing as `selection` says.
std::function<QAbstractItemView *(QWidget *, QList<int> &)>
plainList(QAbstractItemView::SelectionMode selection)
{
    return [selection](QWidget *parent, QList<int> &opened) {
        auto *view = new QListView(parent);
        auto *model = new QStandardItemModel(view);
        fillRows(*model);
        view->setModel(model);
        view->setSelectionMode(selection);
        KeyedList::attach(view, [&opened](const QModelIndex &index) { opened << index.row(); });
        return static_cast<QAbstractItemView *>(view);
    };
}

const ListKind listKinds[] = {
    {"PlainListNoSelection", plainList(QAbstractItemView::NoSelection)},
    {"PlainListSingleSelection", plainList(QAbstractItemView::SingleSelection)},
    {"ItemList",
     [](QWidget *parent, QList<int> &opened) {
         auto *view = new QListWidget(parent);
         for (const char *text : {"First room", "RECENT", "Second room", "Third room"}) {
             auto *item = new QListWidgetItem(QString::fromLatin1(text), view);
             if (QByteArray(text) == "RECENT")
                 item->setFlags(Qt::NoItemFlags);
         }
         KeyedList::attach(view, [&opened](const QModelIndex &index) { opened << index.row(); });
         return static_cast<QAbstractItemView *>(view);
     }},
};

void PrintTo(const ListKind &kind, std::ostream *out)
{
    *out << kind.name;
}

struct Shown
{
    QWidget window;
    QAbstractItemView *view = nullptr;
    QPushButton *before = nullptr;
    QList<int> opened;

    explicit Shown(const ListKind &kind)
    {
        auto *column = new QVBoxLayout(&window);
        before = new QPushButton(QStringLiteral("Before"), &window);
        column->addWidget(before);
        view = kind.make(&window, opened);
        column->addWidget(view);
        window.resize(300, 300);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        before->setFocus();
        // As Tab brings the keyboard to it.
        QTest::keyClick(before, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }

    int current() const { return view->currentIndex().row(); }
    int marked() const
    {
        QCoreApplication::processEvents();
        return KeyedList::of(view)->markedRow().row();
    }
};

class KeyedLists : public testing::TestWithParam<ListKind>
{
};

} // namespace

TEST_P(KeyedLists, TheArrowsMoveAndMarkTheRowAndReturnEnterAndSpaceOpenIt)
{
    Shown shown(GetParam());
    ASSERT_EQ(QApplication::focusWidget(), shown.view);
    EXPECT_EQ(shown.current(), 0) << "the keyboard arrives on the first row";
    EXPECT_EQ(shown.marked(), 0);
    QTest::keyClick(shown.view, Qt::Key_Down);
    EXPECT_EQ(shown.current(), 2) << "the label is passed over";
    EXPECT_EQ(shown.marked(), 2);
    QTest::keyClick(shown.view, Qt::Key_Return);
    EXPECT_EQ(shown.opened, QList<int> {2});
    QTest::keyClick(shown.view, Qt::Key_Down);
    QTest::keyClick(shown.view, Qt::Key_Space);
    QTest::keyClick(shown.view, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(shown.opened, (QList<int> {2, 3, 3}));
    QTest::keyClick(shown.view, Qt::Key_Up);
    QTest::keyClick(shown.view, Qt::Key_Up);
    EXPECT_EQ(shown.marked(), 0);

    // A click opens once and puts the mark away until the keys move again.
    const QModelIndex second = shown.view->model()->index(2, 0);
    QTest::mouseClick(shown.view->viewport(), Qt::LeftButton, {},
                      shown.view->visualRect(second).center());
    EXPECT_EQ(shown.opened, (QList<int> {2, 3, 3, 2}));
    EXPECT_EQ(shown.marked(), -1);
    // The label opens on nothing.
    QTest::mouseClick(shown.view->viewport(), Qt::LeftButton, {},
                      shown.view->visualRect(shown.view->model()->index(1, 0)).center());
    EXPECT_EQ(shown.opened.size(), 4);
    // Away from the list, no mark stays.
    QTest::keyClick(shown.view, Qt::Key_Down);
    shown.before->setFocus(Qt::BacktabFocusReason);
    EXPECT_EQ(shown.marked(), -1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KeyedLists, testing::ValuesIn(listKinds),
                         [](const auto &info) { return std::string(info.param.name); });

// A list of choices (several at a time): a click and Space choose through the view's own rule,
// once; Return chooses or unchooses the current row; nothing is opened.
TEST(KeyedChoices, ReturnChoosesTheCurrentRowAndClicksChooseOnce)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *before = new QPushButton(QStringLiteral("Before"), &window);
    column->addWidget(before);
    auto *view = new QListWidget(&window);
    for (const char *text : {"Archived one", "Archived two", "Archived three"})
        new QListWidgetItem(QString::fromLatin1(text), view);
    view->setSelectionMode(QAbstractItemView::MultiSelection);
    KeyedList::attachChoices(view);
    column->addWidget(view);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), view);
    const auto chosen = [view] {
        QList<int> rows;
        for (const QModelIndex &index : view->selectionModel()->selectedIndexes())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(chosen(), QList<int> {0});
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(chosen(), (QList<int> {0, 1}));
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(chosen(), QList<int> {0});
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(2, 0)).center());
    EXPECT_EQ(chosen(), (QList<int> {0, 2})) << "a click chooses once";
}

namespace {

// The item views a source makes or derives from.
const QRegularExpression itemView(QStringLiteral(
    R"((new\s+Q(List|Tree|Table)(View|Widget)\b)|(public\s+Q(List|Tree|Table)(View|Widget)\b))"));

} // namespace

// Every item view a screen makes is attached, so each acts on its keys as the lists above do.
TEST(KeyedListSources, EveryItemViewOfTheScreensIsAttached)
{
    const QString root = TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR "/src/ui"));
    QStringList found;
    QDirIterator files(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        if (!itemView.match(text).hasMatch())
            continue;
        const QString name = QDir(root).relativeFilePath(path);
        found << name;
        // A view declared in a header is attached in its source.
        QString attaching = text;
        if (path.endsWith(QStringLiteral(".h"))) {
            QFile source(path.chopped(2) + QStringLiteral(".cpp"));
            if (source.open(QIODevice::ReadOnly))
                attaching = QString::fromUtf8(source.readAll());
        }
        EXPECT_TRUE(attaching.contains(QStringLiteral("KeyedList::attach")))
            << name.toStdString() << " makes an item view it does not attach";
    }
    // The sidebar's rooms, the help's questions, the memory screens' lists, the archive.
    EXPECT_GE(found.size(), 10) << found.join(QStringLiteral(", ")).toStdString();
}

} // namespace keyed_list_test
