# Every layer is one static library made of the sources in its folder; a layer links only
# the layers below it, so the dependency direction stays visible here.
function(vy_add_layer name)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(_sources)
    add_library(${name} STATIC ${_sources})
    target_link_libraries(${name} PUBLIC ${ARGN})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARGN})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
  endif()
endfunction()

# One test program per layer, from tests/<layer>/*.cpp; ctest lists every test case.
function(vy_add_layer_tests layer)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${layer}/*.cpp)
  if(NOT _sources)
    return()
  endif()
  add_executable(test_${layer} ${_sources})
  target_link_libraries(test_${layer} PRIVATE ${layer} ${ARGN} GTest::gtest GTest::gtest_main)
  target_include_directories(test_${layer} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(test_${layer} PRIVATE
    VY_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}" VY_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(test_${layer} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_FILTER -*JapaneseLocale*
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR} PROPERTIES TIMEOUT 300)
  # Suites named *JapaneseLocale* run under the Japanese user locale (1041, code page 932).
  gtest_discover_tests(test_${layer} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_FILTER *JapaneseLocale*
    TEST_SUFFIX .ja WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES TIMEOUT 300 ENVIRONMENT LC_ALL=ja_JP.UTF-8)
endfunction()
