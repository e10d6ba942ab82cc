# Fuzz targets of the shell core: the INI reader, the date-time text, the CSV reader and the
# workbook sheet reader.
foreach(part ini datetime csv xlsx_sheet)
  lumora_add_fuzzer(fuzz_core_${part}
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_core_${part}.cpp
    LIBS lumora_core
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_core_${part})
endforeach()
