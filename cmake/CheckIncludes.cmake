# Run as a test (cmake -DSOURCE_DIR=... -P CheckIncludes.cmake): every
# library's include folder is its own (cmake/Folders.cmake,
# addin/CMakeLists.txt), so an include of a higher layer by name fails to
# build. What a search path cannot stop is a path relative to the including
# file that climbs out of its folder ("../"); this check fails on any such
# include in the sources of the libraries and programs (tests/ may reach
# their fixtures that way).
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not set")
endif()
set(folders platform hostlink records BTL addinbase addin host data fuzz bench)
set(found "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.c)
  foreach(f IN LISTS files)
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]\\.\\./")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
      string(APPEND found "  ${rel}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "includes that climb out of their folder (reach the header through its library):\n${found}")
endif()
message(STATUS "no include climbs out of its folder")
