# vexa_unit_tests(<name> <libraries>...): every *_test.cpp of the calling folder
# in one GoogleTest program <name>_tests, run by CTest as <name>.unit (label unit).
function(vexa_unit_tests name)
  find_package(GTest REQUIRED)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE ${ARGN} GTest::gtest_main)
  vexa_warnings(${name}_tests)
  add_test(NAME ${name}.unit COMMAND ${name}_tests)
  set_tests_properties(${name}.unit PROPERTIES LABELS unit)
endfunction()
