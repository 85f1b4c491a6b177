# Shared helpers for the project's targets.

# Qt headers almost every unit includes; precompiled once per target.
set(TALLOWIN_PCH_HEADERS
  <QObject> <QString> <QStringList> <QList> <QHash> <QMap> <QVariant> <QDateTime>
  <QJsonObject> <QJsonArray> <QJsonDocument> <QJsonValue> <QPointer> <QTimer>
  <memory> <optional> <functional> <chrono> <vector>)

function(tallowin_use_pch target)
  target_precompile_headers(${target} PRIVATE ${TALLOWIN_PCH_HEADERS})
endfunction()

# One test executable per area folder, each test registered with ctest on its own.
#   tallowin_add_test(NAME api_tests SOURCES a_test.cpp ... LIBS tallowin_core)
function(tallowin_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE tallowin_test_support ${T_LIBS})
  target_precompile_headers(${T_NAME} PRIVATE ${TALLOWIN_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    PROPERTIES TIMEOUT 120
    DISCOVERY_MODE PRE_TEST)
endfunction()

# Google Benchmark programs under bench/.
function(tallowin_add_benchmark name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE benchmark::benchmark)
endfunction()
