# Compares the dynamic symbols libVantid.so defines with the names of its interface.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(defined)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* ([^ ]+)$" "\\1" name "${line}")
  list(APPEND defined ${name})
endforeach()
list(SORT defined)

set(expected ReaderOpen ReaderClose GetSAMStatus GetSAMID GetSAMIDToStr ReadIDCard ReadIDCardWithFP
  QueryName QueryGender QueryGenderID QueryNation QueryNationID QueryBirthDate QueryAddress
  QueryIDNumber QuerySignOrgan QueryBeginTerm QueryValidTerm QueryNewAddress
  QueryPhotoFile QueryPhotoBuffer QueryPhotoBase64 QueryPhotoJpgBase64)
list(SORT expected)
if(NOT defined STREQUAL expected)
  message(FATAL_ERROR "libVantid.so defines:\n  ${defined}\nexpected:\n  ${expected}")
endif()

# The version script must list the same names.
file(READ ${MAP} map)
foreach(name IN LISTS expected)
  if(NOT map MATCHES "[ \n]${name};")
    message(FATAL_ERROR "${name} missing from ${MAP}")
  endif()
endforeach()
message(STATUS "libVantid.so exports exactly its interface functions")
