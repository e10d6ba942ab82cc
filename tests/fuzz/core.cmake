# Fuzz targets of the shell core: the INI reader, the date-time text, the CSV reader and the
# workbook sheet reader, and the table limits with the workbook text escapes.
foreach(part ini datetime csv xlsx_sheet table_limits)
  lumora_add_fuzzer(fuzz_core_${part}
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_core_${part}.cpp
    LIBS lumora_core
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_core_${part})
endforeach()
