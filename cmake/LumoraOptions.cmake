# One INTERFACE target carries the language standard, warnings and Qt strictness for our code.
add_library(lumora_options INTERFACE)
target_compile_features(lumora_options INTERFACE cxx_std_20)
option(LUMORA_WERROR "Treat warnings as errors" ON)
target_compile_options(lumora_options INTERFACE $<$<COMPILE_LANGUAGE:CXX,C>:-Wall -Wextra>)
if(LUMORA_WERROR)
  target_compile_options(lumora_options INTERFACE $<$<COMPILE_LANGUAGE:CXX,C>:-Werror>)
endif()
target_compile_definitions(lumora_options INTERFACE
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_FOREACH
  QT_USE_QSTRINGBUILDER
  QT_DISABLE_DEPRECATED_BEFORE=0x060400)

if(LUMORA_SANITIZE)
  target_compile_options(lumora_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(lumora_options INTERFACE -fsanitize=address,undefined)
endif()

# In the fuzz build every static library of ours is instrumented too, so that libFuzzer sees
# the coverage inside the code under test and the sanitizers catch faults there. Shared and
# object libraries are left alone: the encoder library links with --no-undefined and its
# object parts go into it.
if(LUMORA_FUZZ)
  set(fuzz_instrumented "$<NOT:$<IN_LIST:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY;MODULE_LIBRARY;OBJECT_LIBRARY>>")
  target_compile_options(lumora_options INTERFACE
    "$<${fuzz_instrumented}:-fsanitize=fuzzer-no-link,address,undefined;-fno-omit-frame-pointer>")
endif()

# Fuzz targets: real libFuzzer under clang with LUMORA_FUZZ, otherwise a plain driver that
# replays the seed corpus so the targets still build and run as tests.
function(lumora_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE lumora_options ${F_LIBS})
  if(LUMORA_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    add_dependencies(fuzzers ${name})
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fuzz/FuzzReplayMain.cpp)
    if(F_CORPUS)
      add_test(NAME ${name}.replay COMMAND ${name} ${F_CORPUS})
    endif()
  endif()
endfunction()

# One GoogleTest executable; its cases are discovered when CTest runs, not at build time.
# Headless Qt and the locale are set by tests/TestMain.cpp; ENV adds variables for CTest runs.
# FIXTURES names fixtures the cases require; with FIXTURE_CASES (a GoogleTest filter pattern)
# only the matching cases require them and the others run whatever happens to the fixture.
function(lumora_add_gtest name)
  cmake_parse_arguments(T "" "FIXTURE_CASES" "SOURCES;LIBS;LABELS;ENV;FIXTURES" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/TestMain.cpp)
  target_link_libraries(${name} PRIVATE lumora_options GTest::gtest GTest::gmock ${T_LIBS})
  set(props)
  if(T_ENV)
    # A list inside the property list does not survive test discovery: one variable only.
    list(LENGTH T_ENV n)
    if(n GREATER 1)
      message(FATAL_ERROR "lumora_add_gtest(${name}): ENV takes one variable")
    endif()
    list(APPEND props ENVIRONMENT "${T_ENV}")
  endif()
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  lumora_discover_gtests(${name} "${T_FIXTURES}" "${T_FIXTURE_CASES}" ${props})
endfunction()

# Discovers the cases of a GoogleTest executable with the given CTest properties; the cases
# matching fixture_cases (all cases when it is empty) also require the fixtures.
function(lumora_discover_gtests name fixtures fixture_cases)
  set(props ${ARGN})
  if(NOT fixtures)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
  elseif(NOT fixture_cases)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES ${props} FIXTURES_REQUIRED "${fixtures}")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      TEST_FILTER "${fixture_cases}" PROPERTIES ${props} FIXTURES_REQUIRED "${fixtures}")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      TEST_FILTER "-${fixture_cases}" PROPERTIES ${props})
  endif()
endfunction()

# A test or demo that installs the stand-in reader libraries (tests/mock/readers, built with the
# tests) and libVantid.so into its program folders through tests/mock/readers/StandinReaders.h.
function(lumora_use_reader_standins target)
  add_dependencies(${target} idreader_syn_standin idreader_termb_standin Vantid)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE
    IDREADER_SYN_STANDIN="$<TARGET_FILE:idreader_syn_standin>"
    IDREADER_TERMB_STANDIN="$<TARGET_FILE:idreader_termb_standin>"
    IDREADER_VANTID="$<TARGET_FILE:Vantid>"
    IDREADER_ICINIT="${PROJECT_SOURCE_DIR}/app/idcard/ChinaReader/ICINIT.INI")
endfunction()
