# Helpers shared by every folder's CMakeLists.txt.
include(GoogleTest)

# corvane_sources(VAR DIR): the .cpp and .h files of one folder (not recursive).
function(corvane_sources var dir)
  file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  set(${var} ${found} PARENT_SCOPE)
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
