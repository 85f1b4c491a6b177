/*
 * Lets a test put exact bytes on disk, start a store on them and compare the bytes afterwards. The
 * order is to write the files, call load, act, and then read the files or load again to see what
 * lasted.
 */
#pragma once

// A recipe store over real files in a temporary folder, with the files written before it loads.
#include "teams/personas/builtin_personas.h"
#include "teams/personas/recipe_json.h"
#include "teams/recipe_store.h"

#include "fixed_cli_catalog.h"
#include "manual_clock.h"
#include "room_and_team_doubles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace recipe_folder_fixture {

using RecipeLookups::seatKey;

// Starts from a bundled persona so that the fields a test does not care about hold valid values.
inline AgentRecipe userPersona(const QString &id, const QString &name, const QString &text = {})
{
    AgentRecipe p = *findRecipe("quick-coder", bundledPersonas());
    p.id = id;
    p.name = name;
    p.persona = text;
    p.origin = AgentRecipe::Origin::User;
    return p;
}

inline QJsonArray array(const QList<QJsonObject> &objects)
{
    QJsonArray a;
    for (const QJsonObject &o : objects)
        a.append(o);
    return a;
}

class RecipeStoreTest : public testing::Test
{
protected:
    // Nothing creates this folder in advance, so a test can see whether the store makes it.
    QString folder() const { return dir.path() + QStringLiteral("/Tallowin/recipes"); }
    QString path(const QString &name) const { return folder() + QLatin1Char('/') + name; }

    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QDir().mkpath(folder());
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The extra keys go in last and may replace the standard ones, as with a schemaVersion of 2.
    void writeRecord(const QString &name, const QString &key, const QJsonValue &payload,
                     const QJsonObject &extra = {}) const
    {
        QJsonObject record {{"schemaVersion", 1}, {key, payload}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            record.insert(it.key(), it.value());
        writeFile(name, QJsonDocument(record).toJson());
    }
    // A file that is missing or cannot be opened gives the same empty result as an empty one.
    QByteArray bytes(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QHash<QString, QByteArray> allBytes() const
    {
        QHash<QString, QByteArray> files;
        for (const QString &name : QDir(folder()).entryList(QDir::Files))
            files.insert(name, bytes(name));
        return files;
    }
    // Replaces the store, so a reference from an earlier call is dead afterwards.
    RecipeStore &load()
    {
        store = std::make_unique<RecipeStore>(
            RecipeStore::Around {folder(), clock, catalog, boards, nullptr, overrides});
        return *store;
    }

    QTemporaryDir dir;
    TestSupport::ManualClock clock;
    FixedCLICatalog catalog {CLICatalog::builtIn().kinds};
    FakeRoomBoardIndex boards;
    FakeRoomOverrides overrides;
    // Declared last, so it goes before the clock, catalog and doubles it was given.
    std::unique_ptr<RecipeStore> store;
};

} // namespace recipe_folder_fixture
