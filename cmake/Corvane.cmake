# Helpers shared by every folder's CMakeLists.txt.
include(GoogleTest)

# With Ninja the automatic moc step reruns only when a file it has already scanned changes, so a
# file new to a folder's glob would never be scanned. When a target's sources change, its moc
# step's time stamp is removed, so that the next build runs that step again.
function(corvane_autogen_sees_new_files)
  get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    get_target_property(sources ${target} SOURCES)
    if(NOT automoc OR NOT sources)
      continue()
    endif()
    get_target_property(autogen_dir ${target} AUTOGEN_BUILD_DIR)
    if(NOT autogen_dir)
      set(autogen_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen)
    endif()
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}_sources.txt)
    set(previous "")
    if(EXISTS ${list_file})
      file(READ ${list_file} previous)
    endif()
    if(NOT previous STREQUAL "${sources}")
      file(WRITE ${list_file} "${sources}")
      file(REMOVE ${autogen_dir}/timestamp)
    endif()
  endforeach()
endfunction()

# corvane_sources(VAR DIR): the .cpp and .h files of one folder (not recursive).
function(corvane_sources var dir)
  file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  set(${var} ${found} PARENT_SCOPE)
  get_property(deferred DIRECTORY PROPERTY CORVANE_AUTOGEN_DEFERRED)
  if(NOT deferred)
    set_property(DIRECTORY PROPERTY CORVANE_AUTOGEN_DEFERRED TRUE)
    cmake_language(DEFER CALL corvane_autogen_sees_new_files)
  endif()
endfunction()

# corvane_test_folder(NAME LIBS...): one test executable for tests/NAME, every .cpp in it.
function(corvane_test_folder name)
  corvane_sources(srcs ${CMAKE_CURRENT_SOURCE_DIR})
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE corvane_testsupport ${ARGN})
  gtest_discover_tests(test_${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
