# Shared helpers for the project's targets.

# One static library per area folder, linking only the areas below it:
#   tallowin_area(realtime LINKS tallowin_api tallowin_discussion)
# A folder that holds only headers so far (interfaces and value types other areas read) is an
# INTERFACE library: tallowin_area(rooms HEADER_ONLY).
function(tallowin_area name)
  cmake_parse_arguments(A "HEADER_ONLY" "" "LINKS" ${ARGN})
  if(A_HEADER_ONLY)
    add_library(tallowin_${name} INTERFACE)
    target_include_directories(tallowin_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(tallowin_${name} INTERFACE ${A_LINKS})
  else()
    add_library(tallowin_${name} STATIC)
    target_include_directories(tallowin_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(tallowin_${name} PUBLIC ${A_LINKS})
    # A diagnostic pragma of one source ends with that source in a unity batch too: the
    # composition files (src/app, src/ui/shell, src/ui/chrome and the screens' sources that
    # reach the application's context) turn -Wmissing-field-initializers into an error for
    # their own code, and no other file of their batch.
    set_target_properties(tallowin_${name} PROPERTIES
      UNITY_BUILD_CODE_BEFORE_INCLUDE "#pragma GCC diagnostic push"
      UNITY_BUILD_CODE_AFTER_INCLUDE "#pragma GCC diagnostic pop")
  endif()
endfunction()

# Sets result to whether one of the targets is wanted or links it, directly or through the
# project's libraries they link.
function(tallowin_links result targets wanted)
  set(seen)
  set(todo ${targets})
  while(todo)
    list(POP_FRONT todo current)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" current "${current}")
    if(current STREQUAL wanted)
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
    if(current IN_LIST seen OR NOT current MATCHES "^tallowin_" OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(type ${current} TYPE)
    get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND todo ${links})
    endif()
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${current} LINK_LIBRARIES)
      if(links)
        list(APPEND todo ${links})
      endif()
    endif()
  endwhile()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

# One test executable per area folder, each test registered with ctest on its own.
#   tallowin_add_test(NAME api_tests SOURCES a_test.cpp ... LIBS tallowin_api [APP core|gui|widgets])
# APP picks the application object of the shared main: a QCoreApplication unless the tests need
# fonts and windows (gui) or widgets (desktop: widgets on a 1440x900 screen; desktop2x: the same
# screen drawn at twice the scale). PROCESS_PER_TEST names suites whose tests each need a
# process of their own (the web engine takes its appearance once per process), where the
# program's tests otherwise run one process per suite. WEB_MODULE: the tests load the web engine's
# module as the program does (the engine's reports under the sanitizers are then taken as for
# the web kind). OWN_DISPLAY: the program runs on an X display of its own with Qt's X11 platform
# (tests/support/own_display.sh), for what the offscreen platform does not do (a drag's event
# loop, a GL context, windows mapped by the X server, a tray).
function(tallowin_add_test)
  cmake_parse_arguments(T "WEB_MODULE;OWN_DISPLAY" "NAME;APP" "SOURCES;LIBS;PROCESS_PER_TEST" ${ARGN})
  if(NOT T_APP)
    set(T_APP core)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE tallowin_test_main_${T_APP} tallowin_test_support ${T_LIBS})
  # A program over the agents library knows the coding tools' kinds before main, as the program
  # does once composed (src/tallowin_kit/coding_tool_kinds.h).
  tallowin_links(links_agents "${T_LIBS}" tallowin_agents)
  if(links_agents)
    target_sources(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/coding_tool_kinds_fill.cpp)
  endif()
  # The area is the first folder under tests/: every test carries it as its label, and
  # tests_<area> builds the area's programs, so scripts/test can run an area in one build only.
  file(RELATIVE_PATH area ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" area "${area}")
  set_property(GLOBAL APPEND PROPERTY TALLOWIN_TEST_AREAS ${area})
  set_property(GLOBAL APPEND PROPERTY TALLOWIN_TESTS_OF_${area} ${T_NAME})
  set(environment)
  set(modification)
  if(T_APP STREQUAL "web" OR T_WEB_MODULE)
    # Chromium inside QtWebEngine frees some of its objects with a sized delete of a base
    # type; AddressSanitizer reports that inside the library on every page torn down.
    set(modification "ASAN_OPTIONS=string_append::new_delete_type_mismatch=0")
    set(environment ENVIRONMENT_MODIFICATION ${modification})
  endif()
  set(launcher "")
  if(T_OWN_DISPLAY)
    set(launcher ${PROJECT_SOURCE_DIR}/tests/support/own_display.sh)
    # gtest_discover_tests runs the program through it, and so does every test it registers.
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR ${launcher})
  endif()
  if(TALLOWIN_TESTS_BY_SUITE)
    tallowin_register_test_suites(${T_NAME} ${area} "${modification}" "${T_PROCESS_PER_TEST}"
                                  "${launcher}")
  else()
    gtest_discover_tests(${T_NAME}
      DISCOVERY_TIMEOUT 60
      NO_PRETTY_VALUES
      PROPERTIES TIMEOUT 120 LABELS ${area} ${environment}
      DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()

# One ctest test per GoogleTest suite of a test program, each running the program filtered to
# its suite; the suites are listed when ctest starts, whenever the program is newer than the
# list (as gtest_discover_tests does in PRE_TEST mode). A test's isolation comes from the shared
# main, which gives every test a fresh home and environment; one process per suite saves the
# start and exit of a program per test, most of what a sanitized test costs.
function(tallowin_register_test_suites target area environment separate launcher)
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites)
  file(GENERATE OUTPUT ${base}_include.cmake CONTENT
"if(EXISTS [==[$<TARGET_FILE:${target}>]==])
  if(NOT EXISTS [==[${base}_tests.cmake]==] OR
     NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN [==[$<TARGET_FILE:${target}>]==] OR
     NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR
     NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN [==[${PROJECT_SOURCE_DIR}/tests/suite_costs.txt]==])
    set(exe [==[$<TARGET_FILE:${target}>]==])
    set(folder [==[${CMAKE_CURRENT_BINARY_DIR}]==])
    set(output [==[${base}_tests.cmake]==])
    set(labels [==[${area}]==])
    set(environment [==[${environment}]==])
    set(separate [==[${separate}]==])
    set(launcher [==[${launcher}]==])
    set(costs [==[${PROJECT_SOURCE_DIR}/tests/suite_costs.txt]==])
    set(timeout_per_test 120)
    set(timeout_cap 600)
    include([==[${PROJECT_SOURCE_DIR}/cmake/TestSuites.cmake]==])
  endif()
  include([==[${base}_tests.cmake]==])
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()

# tests_<area> for every area with test programs.
function(tallowin_add_area_test_targets)
  get_property(areas GLOBAL PROPERTY TALLOWIN_TEST_AREAS)
  list(REMOVE_DUPLICATES areas)
  foreach(area IN LISTS areas)
    get_property(programs GLOBAL PROPERTY TALLOWIN_TESTS_OF_${area})
    add_custom_target(tests_${area})
    add_dependencies(tests_${area} ${programs})
  endforeach()
endfunction()

# tallowin_programs builds every target of the given folders and their subfolders (the program,
# its tools and the benchmarks): the build without the tests.
function(tallowin_add_programs_target)
  set(folders ${ARGN})
  set(targets)
  while(folders)
    list(POP_FRONT folders folder)
    get_property(own DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS own)
      get_target_property(type ${target} TYPE)
      get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
      if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT excluded)
        list(APPEND targets ${target})
      endif()
    endforeach()
    get_property(below DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${below})
  endwhile()
  add_custom_target(tallowin_programs)
  add_dependencies(tallowin_programs ${targets})
endfunction()

# Google Benchmark programs under bench/, optimised whatever the build type but Sanitize, whose
# figures would say nothing anyway: there they are only built, to keep them compiling. Each runs
# in a home of its own (bench/own_home.cpp).
function(tallowin_add_benchmark name)
  add_executable(${name} ${ARGN} ${PROJECT_SOURCE_DIR}/bench/own_home.cpp)
  target_link_libraries(${name} PRIVATE benchmark::benchmark tallowin_pane_home)
  target_compile_options(${name} PRIVATE $<$<NOT:$<CONFIG:Sanitize>>:-O2>)
endfunction()

# Hands a test program the path of a built target or a source-tree file as a compile definition
# relative to the build tree's root (read back with TestSupport::buildTreePath), so no absolute
# path is compiled in: tallowin_test_path(api_tests READER TARGET credential_reader)
#                    tallowin_test_path(ui_tests FIXTURES PATH ${CMAKE_CURRENT_SOURCE_DIR}/fixtures)
function(tallowin_test_path test name kind what)
  if(kind STREQUAL "TARGET")
    target_compile_definitions(${test} PRIVATE
      ${name}="$<PATH:RELATIVE_PATH,$<TARGET_FILE:${what}>,${CMAKE_BINARY_DIR}>")
    add_dependencies(${test} ${what})
  else()
    file(RELATIVE_PATH relative ${CMAKE_BINARY_DIR} ${what})
    target_compile_definitions(${test} PRIVATE ${name}="${relative}")
  endif()
endfunction()

# Precompiled headers: the standard library, Qt Core and Network and QCoro (and GoogleTest for
# the tests) parsed once per build instead of once per unit, which saves some 5 seconds of each
# unit's compile. GCC takes a precompiled header only into a compile with the same code-generation
# options and every macro it was made with, defined the same way, so there is one per set of
# folder flags (the libraries' and the tests'), made with only the macros every unit of its
# folders has: the include folders of those packages without their QT_*_LIB definitions. A unit
# whose options differ would fail the build (-Winvalid-pch under -Werror) rather than silently
# parse everything again. The tests' set serves the test programs (those linking a shared main),
# not the small helper programs beside them.
#   tallowin_add_shared_headers(tallowin_shared_headers [TESTS])
function(tallowin_add_shared_headers name)
  cmake_parse_arguments(S "TESTS" "" "" ${ARGN})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The shared precompiled headers are built with this unit.\n")
  add_library(${name} OBJECT ${source})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF
                                           UNITY_BUILD OFF)
  set(packages Qt6::Core Qt6::Network Qt6::Platform QCoro6::Core QCoro6::Network)
  get_target_property(definitions Qt6::Core INTERFACE_COMPILE_DEFINITIONS)
  list(FILTER definitions EXCLUDE REGEX "_LIB$")
  list(REMOVE_DUPLICATES definitions)
  target_compile_definitions(${name} PRIVATE ${definitions})
  set(headers
    <algorithm> <array> <chrono> <functional> <memory> <optional> <utility> <variant> <vector>
    <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray>
    <QJsonDocument> <QJsonObject> <QJsonValue> <QList> <QMap> <QObject> <QPointer>
    <QRegularExpression> <QSet> <QString> <QStringList> <QTimer> <QUrl> <QUuid>
    <QNetworkAccessManager> <QNetworkReply>
    <QCoroTask> <QCoroSignal> <QCoroTimer> <QCoroNetworkReply>)
  if(S_TESTS)
    list(APPEND packages GTest::gtest)
    get_target_property(options GTest::gtest INTERFACE_COMPILE_OPTIONS)
    target_compile_options(${name} PRIVATE ${options})
    list(APPEND headers <gtest/gtest.h>)
    set_target_properties(${name} PROPERTIES TALLOWIN_SHARED_WITH "^tallowin_test_main_")
  endif()
  foreach(package IN LISTS packages)
    target_include_directories(${name} SYSTEM PRIVATE
      $<TARGET_PROPERTY:${package},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# Every target of the given folders and their subfolders compiles with the shared headers its
# folder names in TALLOWIN_SHARED_HEADERS (none where that is empty), except targets that link
# nothing (no Qt, so other options), those linking libsecret, whose flags carry -pthread, and those
# that link nothing the shared headers are meant for (TALLOWIN_SHARED_WITH, a pattern).
function(tallowin_share_headers)
  set(folders ${ARGN})
  while(folders)
    list(POP_FRONT folders folder)
    get_directory_property(donor DIRECTORY ${folder} DEFINITION TALLOWIN_SHARED_HEADERS)
    get_property(own DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS own)
      get_target_property(type ${target} TYPE)
      get_target_property(links ${target} LINK_LIBRARIES)
      if(NOT donor OR target STREQUAL donor OR NOT links
         OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
         OR "PkgConfig::LIBSECRET" IN_LIST links)
        continue()
      endif()
      get_target_property(wanted ${donor} TALLOWIN_SHARED_WITH)
      if(wanted)
        list(FILTER links INCLUDE REGEX "${wanted}")
        if(NOT links)
          continue()
        endif()
      endif()
      target_precompile_headers(${target} REUSE_FROM ${donor})
      # A target's moc unit mostly holds a few small classes: mapping the whole precompiled
      # header costs it more than parsing what it includes.
      get_target_property(binary ${target} BINARY_DIR)
      set_source_files_properties(${binary}/${target}_autogen/mocs_compilation.cpp
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endforeach()
    get_property(below DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${below})
  endwhile()
endfunction()
