# Fuzz targets of app/data: the connection-string quoting and parsing.
lumora_add_fuzzer(fuzz_data_connect
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_data_connect.cpp
  LIBS lumora_data
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_data_connect)
