# Run as: cmake -DLIBRARY=<path> [-DSANITIZED=ON] -P CheckExports.cmake
set(expected
  CardCancell CardRegister FindTheDevice MainCardCan MainCardReg ReadCardBlock ReadCardSNR
  ReadCardSetion ReadRegCardBlock ReadRegCardSetion ReaderAuth ReaderReAuth SetCardSetionKey
  WriteCardBlock WriteCardSetion WriteRegCardBlock WriteRegCardSetion)

execute_process(COMMAND nm -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(names)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
  list(APPEND names ${name})
endforeach()
list(SORT names)
list(SORT expected)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "exports differ\n  expected: ${expected}\n  found:    ${names}")
endif()

if(NOT SANITIZED)
  execute_process(COMMAND readelf -d ${LIBRARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[([^]]+)\\]" needed "${dynamic}")
  set(libs)
  foreach(entry IN LISTS needed)
    string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" lib "${entry}")
    if(NOT lib MATCHES "^(libhidapi-hidraw\\.so|libc\\.so)")
      list(APPEND libs ${lib})
    endif()
  endforeach()
  if(libs)
    message(FATAL_ERROR "libEncodra needs more than hidapi and libc: ${libs}")
  endif()
endif()
message(STATUS "libEncodra exports: ${names}")
