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

# addin_folder_tests(<name> LIBS target...)
# One GoogleTest executable per tests/ folder, from every *.cpp in it.
function(addin_folder_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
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
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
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
