# Fuzz targets of app/card.
lumora_add_fuzzer(fuzz_card_decode
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_card_decode.cpp
  LIBS lumora_card
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_card_decode)
