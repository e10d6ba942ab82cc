# Fuzz targets of idcard: the BMP reader (with the JPEG step) and the base-message decoding.
foreach(part bmp message)
  lumora_add_fuzzer(fuzz_vantid_${part}
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_vantid_${part}.cpp
    LIBS vantid_core
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_vantid_${part})
endforeach()
