# One library target per source folder. Sources are picked up by glob so that
# a new unit needs no edit of the build files; CONFIGURE_DEPENDS re-globs on
# every build.

# addin_folder_library(<target> [STATIC|SHARED] [RECURSE] [SUBDIRS dir...] [DEPS target...] [EXCLUDE regex...])
# Collects *.cpp and *.c in the current folder (and the listed sub-folders, or
# every folder below with RECURSE).
# A folder without sources yet becomes an INTERFACE target so that the
# dependency graph stays the same while it fills up.
# The library's include folder is its own folder (not the project root): a
# unit sees the headers of its folder and of the libraries it declares, so
# that an include of a higher layer fails to build.
function(addin_folder_library target)
  cmake_parse_arguments(ARG "STATIC;SHARED;RECURSE" "" "SUBDIRS;DEPS;EXCLUDE" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(sub IN LISTS ARG_SUBDIRS)
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.c)
  endforeach()
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  endif()
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ex}")
  endforeach()
  if(sources)
    if(ARG_SHARED)
      add_library(${target} SHARED ${sources})
    else()
      add_library(${target} STATIC ${sources})
    endif()
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# addin_folder_tests(<name> [TIMEOUT seconds] LIBS target...)
# One GoogleTest executable per tests/ folder, from every *.cpp in it; each of
# its tests fails when it runs longer than the timeout (default 300 s).
function(addin_folder_tests name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(test_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(test_${name} PRIVATE
    ADDIN_BINARY_DIR="${CMAKE_BINARY_DIR}"
    ADDIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# The properties of a test that runs long loops of real program runs (a
# hundred runs and more, some of them side by side): under the sanitizers on
# a busy machine it takes minutes. ctest starts such tests first (COST), so
# that they do not end the run alone; counts each as two of its jobs
# (PROCESSORS); runs no two of them at once (RESOURCE_LOCK), so that they do
# not slow each other down; and gives them a timeout that fits a loaded
# machine.
set(ADDIN_HEAVY_TEST_PROPERTIES COST 1000 PROCESSORS 2 RESOURCE_LOCK addin_heavy_tests TIMEOUT 1200)

# addin_heavy_tests(<name> Suite.Test...)
# Gives these tests of the folder's test program test_<name> the properties
# above. Each must be a test of the folder's sources (TEST or TEST_F), so that
# a renamed test does not silently lose them.
function(addin_heavy_tests name)
  file(GLOB sources ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(code "")
  foreach(source IN LISTS sources)
    file(READ ${source} text)
    string(APPEND code "${text}")
  endforeach()
  foreach(test IN LISTS ARGN)
    string(REPLACE "." ";" parts "${test}")
    list(GET parts 0 suite)
    list(GET parts 1 case)
    if(NOT code MATCHES "TEST(_F)?\\(${suite}, ${case}\\)")
      message(FATAL_ERROR "addin_heavy_tests(${name}): no test ${test} in ${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
  endforeach()
  # The discovered tests exist only once their program's list was read: the
  # properties are set by a file that ctest reads after that list.
  set(file ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_heavy.cmake)
  list(JOIN ARGN " " names)
  list(JOIN ADDIN_HEAVY_TEST_PROPERTIES " " properties)
  file(WRITE ${file} "set_tests_properties(${names} PROPERTIES ${properties})\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# Links static folder libraries completely, so that units that only register
# themselves from static initialisers are kept: their object files are linked
# directly (the archive itself still supplies the usage requirements).
function(addin_link_whole target scope)
  foreach(lib IN LISTS ARGN)
    get_target_property(kind ${lib} TYPE)
    if(kind STREQUAL "STATIC_LIBRARY")
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:${lib}>)
    endif()
    target_link_libraries(${target} ${scope} ${lib})
  endforeach()
endfunction()
