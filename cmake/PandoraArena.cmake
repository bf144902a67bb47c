# Build conventions shared by every target of the tree.
#
# Layering is enforced by include paths: each layer's headers are reachable only through a
# staged folder of its own (build/stage/<layer>/<layer> -> source), so a target sees the
# headers of exactly the layers it links. Game targets link `platform` and other game
# targets only; tests/layering checks that no game or content file names an outside library.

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

# Adds every listed folder that has a CMakeLists.txt; with no argument, every such
# immediate subfolder of the current one. Parts of the tree arrive one by one.
function(pa_add_present_subdirectories)
  set(dirs ${ARGN})
  if(NOT dirs)
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    set(dirs ${children})
  endif()
  foreach(dir ${dirs})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

function(pa_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${PA_WERROR}>:-Werror>)
endfunction()

# pa_library(NAME LAYER layer SOURCES ... [LINKS ...] [PRIVATE_LINKS ...])
# A static library of one layer; its headers are included as "<layer>/<folder>/<file>.h".
function(pa_library name)
  cmake_parse_arguments(ARG "" "LAYER" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PA_STAGE_DIR}/${ARG_LAYER})
  target_link_libraries(${name} PUBLIC platform ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  pa_warnings(${name})
endfunction()

# pa_game_library(NAME SOURCES ... [LINKS other game targets])
# Game code reaches the outside world only through platform/.
function(pa_game_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  pa_library(${name} LAYER game SOURCES ${ARG_SOURCES} LINKS ${ARG_LINKS})
endfunction()

# pa_test(NAME SOURCES ... [LINKS ...] [LABELS ...])
# A GoogleTest program; every case becomes a CTest test carrying the labels.
function(pa_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;LABELS" ${ARGN})
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
  pa_warnings(${name})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  gtest_discover_tests(${name} PROPERTIES LABELS "${ARG_LABELS}" DISCOVERY_TIMEOUT 30)
endfunction()
