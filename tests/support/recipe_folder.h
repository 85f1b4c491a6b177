#pragma once

#include "teams/catalog/cli_catalog.h"
#include "teams/recipe_store.h"

#include "fixed_cli_catalog.h"
#include "manual_clock.h"
#include "recipe_records.h"
#include "room_and_team_doubles.h"

#include <QTemporaryDir>

namespace TestSupport {

// The persona and team library over real files in a temporary recipes folder: the test fills
// the records it needs and `write()`s them, and the store reads the folder again. The store's
// room index and coordinator overrides are the doubles here, filled by the test.
class RecipeFolder : public RecipeRecords
{
public:
    RecipeFolder() = default;
    RecipeFolder(const RecipeFolder &) = delete;
    RecipeFolder &operator=(const RecipeFolder &) = delete;

    QString folder() const { return m_dir.path() + QStringLiteral("/recipes"); }

    void write()
    {
        writeTo(folder());
        store.reload();
    }

private:
    QTemporaryDir m_dir;

public:
    ManualClock clock;
    FixedCLICatalog catalog {CLICatalog::builtIn().kinds};
    FakeRoomBoardIndex boards;
    FakeRoomOverrides overrides;
    RecipeStore store {RecipeStore::Around {folder(), clock, catalog, boards, nullptr, overrides}};
};

} // namespace TestSupport
