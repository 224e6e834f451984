# oxr_add_test(<name> SOURCES <files...> LIBS <targets...> [WIDGETS] [PLAIN])
# One GoogleTest executable per library, its cases registered with CTest.
# The test main makes a QCoreApplication (WIDGETS: a QApplication; PLAIN: no Qt).
function(oxr_add_test name)
  cmake_parse_arguments(T "WIDGETS;PLAIN" "" "SOURCES;LIBS" ${ARGN})
  if(T_PLAIN)
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  else()
    add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/TestMain.cpp)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock Qt6::Core)
    if(T_WIDGETS)
      target_compile_definitions(${name} PRIVATE OXR_TEST_WIDGETS)
      target_link_libraries(${name} PRIVATE Qt6::Widgets)
    endif()
  endif()
  # Where the tests find the repository's scripts and fixtures. (A second
  # ENVIRONMENT entry would not survive the discovered tests' script.)
  target_compile_definitions(${name} PRIVATE OXR_SOURCE_DIR_DEFAULT="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
