# Fuzz targets of idcard: the BMP reader (with the JPEG step) and the base-message decoding.
foreach(part bmp message)
  lumora_add_fuzzer(fuzz_vantid_${part}
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_vantid_${part}.cpp
    LIBS vantid_core
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_vantid_${part})
endforeach()
# The stand-in photo decoder's format.
lumora_add_fuzzer(fuzz_vantid_wlt
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_vantid_wlt.cpp
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_vantid_wlt)
target_include_directories(fuzz_vantid_wlt PRIVATE ${PROJECT_SOURCE_DIR}/idcard/standin)
