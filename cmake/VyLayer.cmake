# Every layer is one static library made of the sources in its folder; a layer links only
# the layers below it, so the dependency direction stays visible here.
function(vy_add_layer name)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  vy_add_layer_of(${name} "${_sources}" ${ARGN})
endfunction()

# A layer, or a part of one, made of the given sources.
function(vy_add_layer_of name sources)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARGN})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARGN})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
  endif()
endfunction()

# One test program per layer, from tests/<layer>/*.cpp. With VY_TEST_EACH_CASE (CI) ctest lists
# and runs every test case in its own process; without it, every program runs once.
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
  # Suites named *JapaneseLocale* run under the Japanese user locale (1041, code page 932),
  # in an entry of their own for the layers that have such a suite.
  set(_japanese OFF)
  foreach(_source ${_sources})
    file(STRINGS ${_source} _found REGEX "JapaneseLocale" LIMIT_COUNT 1)
    if(_found)
      set(_japanese ON)
    endif()
  endforeach()
  # Suites named *JapaneseLocaleEnglishTexts* run, in an entry of their own, under code page 932
  # with the English user locale, as the run scripts start the programs by default. The Japanese
  # entry runs them too, under the Japanese user locale.
  set(_english_texts OFF)
  foreach(_source ${_sources})
    file(STRINGS ${_source} _found REGEX "JapaneseLocaleEnglishTexts" LIMIT_COUNT 1)
    if(_found)
      set(_english_texts ON)
    endif()
  endforeach()
  set(_english_texts_environment LC_ALL=unset: LC_CTYPE=set:ja_JP.UTF-8 LC_MESSAGES=set:C LANG=set:C)
  # Suites named *RealInput* move the display's one mouse pointer and press its keys (SendInput):
  # they run in an entry of their own while no other test runs, so that no other program's
  # windows come between the pointer and theirs.
  set(_input OFF)
  foreach(_source ${_sources})
    file(STRINGS ${_source} _found REGEX "RealInput" LIMIT_COUNT 1)
    if(_found)
      set(_input ON)
    endif()
  endforeach()
  set(_ordinary -*JapaneseLocale*:*RealInput*)
  # A crash prints Wine's report, and its exit code is not always set: the report fails the test.
  set(_crash "wine: Unhandled|Unhandled exception:")
  if(VY_TEST_EACH_CASE)
    gtest_discover_tests(test_${layer} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_FILTER ${_ordinary}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR} PROPERTIES TIMEOUT 300 FAIL_REGULAR_EXPRESSION "${_crash}")
    if(_japanese)
      gtest_discover_tests(test_${layer} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_FILTER *JapaneseLocale*
        TEST_SUFFIX .ja WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        PROPERTIES TIMEOUT 300 ENVIRONMENT LC_ALL=ja_JP.UTF-8 FAIL_REGULAR_EXPRESSION "${_crash}")
    endif()
    # The discovered entries take no list of environment changes (the discovery splits it), so
    # here the cases named *JapaneseLocaleEnglishTexts* run in the Japanese entry alone.
    if(_input)
      gtest_discover_tests(test_${layer} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_FILTER *RealInput*
        TEST_SUFFIX .input WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE FAIL_REGULAR_EXPRESSION "${_crash}")
    endif()
  else()
    # One process per program: far fewer Wine start-ups for quick local runs. Each writes its
    # results, which tools/run-tests.sh reads for skipped cases and programs that ran none.
    set(_results ${CMAKE_BINARY_DIR}/test-results)
    set(_run ${PROJECT_SOURCE_DIR}/tools/run-test-program.sh)
    add_test(NAME test_${layer} COMMAND ${_run} ${_results}/test_${layer}.log $<TARGET_FILE:test_${layer}>
      --gtest_filter=${_ordinary}
      --gtest_output=xml:${_results}/test_${layer}.xml
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    # The longest program takes about a minute on an idle machine: a hang fails in ten.
    set_tests_properties(test_${layer} PROPERTIES TIMEOUT 600 FAIL_REGULAR_EXPRESSION "${_crash}")
    if(_japanese)
      add_test(NAME test_${layer}.ja COMMAND ${_run} ${_results}/test_${layer}.ja.log $<TARGET_FILE:test_${layer}>
        --gtest_filter=*JapaneseLocale*
        --gtest_output=xml:${_results}/test_${layer}.ja.xml
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
      set_tests_properties(test_${layer}.ja PROPERTIES TIMEOUT 600 FAIL_REGULAR_EXPRESSION "${_crash}"
        ENVIRONMENT LC_ALL=ja_JP.UTF-8)
    endif()
    if(_english_texts)
      add_test(NAME test_${layer}.ja-en COMMAND ${_run} ${_results}/test_${layer}.ja-en.log
        $<TARGET_FILE:test_${layer}> --gtest_filter=*JapaneseLocaleEnglishTexts*
        --gtest_output=xml:${_results}/test_${layer}.ja-en.xml
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
      set_tests_properties(test_${layer}.ja-en PROPERTIES TIMEOUT 600 FAIL_REGULAR_EXPRESSION "${_crash}"
        ENVIRONMENT_MODIFICATION "${_english_texts_environment}")
    endif()
    if(_input)
      add_test(NAME test_${layer}.input COMMAND ${_run} ${_results}/test_${layer}.input.log
        $<TARGET_FILE:test_${layer}> --gtest_filter=*RealInput*
        --gtest_output=xml:${_results}/test_${layer}.input.xml
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
      set_tests_properties(test_${layer}.input PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE
        FAIL_REGULAR_EXPRESSION "${_crash}")
    endif()
  endif()
endfunction()
