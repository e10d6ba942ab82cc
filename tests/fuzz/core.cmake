# Fuzz targets of the shell core: the INI reader and the date-time text.
foreach(part ini datetime)
  lumora_add_fuzzer(fuzz_core_${part}
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_core_${part}.cpp
    LIBS lumora_core
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_core_${part})
endforeach()
