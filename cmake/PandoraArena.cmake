# Build conventions shared by every target of the tree.
#
# EVERY SOURCE FILE AND EVERY FOLDER IS LISTED BY NAME: there are no globs. A new .cpp file goes
# into the list of its folder's CMakeLists.txt (game code: the folder's target_sources(game
# ...)); a new folder gets a CMakeLists.txt and an add_subdirectory() line in its parent. A
# folder named without a CMakeLists.txt stops the configuration. The graph of targets has no
# cycle; tests/build_graph checks it from the file pa_write_target_graph writes.
#
# Layering is enforced by include paths: each layer's headers are reachable only through a
# staged folder of its own (build/stage/<layer>/<layer> -> source), so a target sees the
# headers of exactly the layers it links. The game target links `platform` only; tests/layering checks that no game or content file names an outside library.

set(PA_STAGE_DIR ${CMAKE_BINARY_DIR}/stage)

function(pa_stage layer)
  set(link ${PA_STAGE_DIR}/${layer}/${layer})
  if(NOT EXISTS ${link})
    file(MAKE_DIRECTORY ${PA_STAGE_DIR}/${layer})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${layer} ${link} SYMBOLIC)
  endif()
endfunction()
foreach(layer platform engine services game content)
  pa_stage(${layer})
endforeach()

function(pa_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${PA_WERROR}>:-Werror>)
endfunction()

# Precompiled headers. The outside headers that most files of a kind include cost seconds per
# file when parsed anew, so each kind's set is compiled once, in a target of its own, and
# reused by every target of that kind (GCC takes it only under the same flags, which are the
# same tree-wide; -Winvalid-pch with -Werror stops a build that would silently parse again).
# A kind holds only what its targets may include. GCC 12 loses the system-header mark of
# <string> inside a precompiled header and then reports the library's own -Warray-bounds false
# positives wherever std::string code is inlined: game libraries, many small files, get no
# precompiled header; tests get one and go without those warnings (-Warray-bounds,
# -Wstringop-overflow, -Wrestrict).
set(PA_PCH_STD
    <algorithm> <chrono> <cmath> <cstdint> <functional> <map> <memory> <optional> <string>
    <string_view> <unordered_map> <utility> <vector>)

# pa_precompile(TARGET [PART...]) gives TARGET the standard library precompiled, plus each
# PART: log (spdlog), json (nlohmann-json), test (GoogleTest and gmock), sdl (SDL2, whose
# -D_REENTRANT must match). TARGET must carry each part's usage requirements already (log:
# it links spdlog::spdlog, directly or through a target that passes it on publicly).
function(pa_precompile target)
  set(parts ${ARGN})
  list(REMOVE_DUPLICATES parts)
  list(SORT parts)
  string(JOIN _ kind std ${parts})
  set(pch pa_pch_${kind})
  if(NOT TARGET ${pch})
    set(headers ${PA_PCH_STD})
    set(links platform)
    if("log" IN_LIST parts)
      find_package(spdlog REQUIRED)
      list(APPEND headers <spdlog/spdlog.h> ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/pch/fmt_instances.h)
      list(APPEND links spdlog::spdlog)
    endif()
    if("json" IN_LIST parts)
      find_package(nlohmann_json REQUIRED)
      list(APPEND headers <nlohmann/json.hpp>)
      list(APPEND links nlohmann_json::nlohmann_json)
    endif()
    if("sdl" IN_LIST parts)
      # SDL's pkg-config flags carry the -D_REENTRANT that SDL's CMake target leaves out.
      find_package(SDL2 REQUIRED)
      find_package(PkgConfig REQUIRED)
      pkg_check_modules(PA_PCH_SDL2 REQUIRED IMPORTED_TARGET sdl2)
      list(APPEND headers <SDL.h>)
      list(APPEND links SDL2::SDL2 PkgConfig::PA_PCH_SDL2)
    endif()
    if("test" IN_LIST parts)
      find_package(GTest REQUIRED)
      list(APPEND headers <gmock/gmock.h> <gtest/gtest.h>)
      list(APPEND links GTest::gtest GTest::gmock)
    endif()
    set(source ${CMAKE_BINARY_DIR}/pch/${kind}.cpp)
    if(NOT EXISTS ${source})
      file(WRITE ${source} "// Builds the precompiled headers of one kind; nothing links it.\n")
    endif()
    add_library(${pch} STATIC EXCLUDE_FROM_ALL ${source})
    target_link_libraries(${pch} PRIVATE ${links})
    pa_warnings(${pch})
    target_precompile_headers(${pch} PRIVATE ${headers})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${pch})
  if("test" IN_LIST parts)
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-restrict)
  endif()
endfunction()

# Sets OUT to true when LINKS names LIBRARY, or a target in LINKS passes it on publicly.
function(pa_links_any out links library)
  set(found FALSE)
  foreach(link IN LISTS links)
    if(link STREQUAL library)
      set(found TRUE)
    elseif(TARGET ${link})
      get_target_property(passed ${link} INTERFACE_LINK_LIBRARIES)
      if(passed AND library IN_LIST passed)
        set(found TRUE)
      endif()
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# pa_library(NAME LAYER layer SOURCES ... [LINKS ...] [PRIVATE_LINKS ...])
# A static library of one layer; its headers are included as "<layer>/<folder>/<file>.h".
function(pa_library name)
  cmake_parse_arguments(ARG "" "LAYER" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PA_STAGE_DIR}/${ARG_LAYER})
  target_link_libraries(${name} PUBLIC platform ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  # Game and content code call the engine through platform/ headers only; its code is linked
  # after theirs, wherever they are linked, without its headers.
  if(ARG_LAYER MATCHES "^(game|content)$")
    target_link_libraries(${name} INTERFACE $<LINK_ONLY:engine>)
  endif()
  pa_warnings(${name})
  set(parts)
  pa_links_any(has_log "${ARG_LINKS};${ARG_PRIVATE_LINKS}" spdlog::spdlog)
  if(has_log AND NOT ARG_LAYER MATCHES "^(game|content)$")
    list(APPEND parts log)
  endif()
  pa_links_any(has_json "${ARG_LINKS};${ARG_PRIVATE_LINKS}" nlohmann_json::nlohmann_json)
  if(has_json AND NOT ARG_LAYER STREQUAL "game")
    list(APPEND parts json)
  endif()
  pa_links_any(has_sdl "${ARG_LINKS};${ARG_PRIVATE_LINKS}" SDL2::SDL2)
  if(has_sdl AND parts)
    list(APPEND parts sdl)
  endif()
  # Libraries with no outside headers to share compile without one (see pa_precompile).
  if(parts)
    pa_precompile(${name} ${parts})
  endif()
endfunction()

# pa_test(NAME SOURCES ... [LINKS ...] [LABELS ...])
# A GoogleTest program; every case becomes a CTest test carrying the labels.
function(pa_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;LABELS" ${ARGN})
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(${name} ${ARG_SOURCES})
  # Test fakes shared by several test programs: "support/<fake>.h".
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
  pa_warnings(${name})
  set(parts test)
  pa_links_any(has_json "${ARG_LINKS}" nlohmann_json::nlohmann_json)
  if(has_json)
    list(APPEND parts json)
  endif()
  pa_links_any(has_sdl "${ARG_LINKS}" SDL2::SDL2)
  if(has_sdl)
    list(APPEND parts sdl)
  endif()
  pa_precompile(${name} ${parts})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  # The labels are set on the discovered cases by a file CTest reads after the discovery's
  # own, not through gtest_discover_tests(PROPERTIES): that flattens a list value on its way
  # to the cases, so "e2e;net;slow" would arrive as the label e2e and a property named net.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30)
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${labels_file}
       "if(${name}_TESTS)\n"
       "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
  set_property(TARGET ${name} PROPERTY PA_TEST_LABELS "${ARG_LABELS}")
  set_property(GLOBAL APPEND PROPERTY PA_TEST_PROGRAMS ${name})
endfunction()

# pa_write_test_labels(FILE): one line "PROGRAM LABEL,LABEL STARTS" per pa_test program, STARTS
# naming which of the game's programs (arena, arena-room) it starts, or "-", for
# tests/build_graph to hold against the labels CTest ends up with. Called after every test is
# defined, so the compile definitions that name the programs are all there.
function(pa_write_test_labels file)
  get_property(programs GLOBAL PROPERTY PA_TEST_PROGRAMS)
  set(lines)
  foreach(program IN LISTS programs)
    get_target_property(labels ${program} PA_TEST_LABELS)
    get_target_property(definitions ${program} COMPILE_DEFINITIONS)
    set(starts)
    foreach(started arena arena-room)
      if(definitions MATCHES "\\$<TARGET_FILE:${started}>")
        list(APPEND starts ${started})
      endif()
    endforeach()
    if(NOT starts)
      set(starts -)
    endif()
    list(JOIN labels , labels)
    list(JOIN starts , starts)
    list(APPEND lines "${program} ${labels} ${starts}")
  endforeach()
  list(JOIN lines "\n" text)
  file(WRITE ${file} "${text}\n")
endfunction()

# pa_write_target_graph(FILE): one line "TARGET DEPENDENCY" per direct link between two of the
# tree's own targets (outside libraries left out), for tests/build_graph.
function(pa_write_target_graph file)
  set(dirs ${CMAKE_SOURCE_DIR})
  set(lines)
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "UTILITY")
        continue()
      endif()
      set(links)
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${target} LINK_LIBRARIES)
      endif()
      # A node of its own, so that a target without links still shows.
      list(APPEND lines "${target} ${target}")
      foreach(link IN LISTS links)
        if(TARGET ${link})
          get_target_property(imported ${link} IMPORTED)
          if(NOT imported)
            list(APPEND lines "${target} ${link}")
          endif()
        endif()
      endforeach()
    endforeach()
  endwhile()
  list(JOIN lines "\n" text)
  file(WRITE ${file} "${text}\n")
endfunction()
