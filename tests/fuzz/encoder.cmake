# Fuzz targets of Encodra: the HID report descriptor parser (its source compiled into the
# target, since the library hides it).
lumora_add_fuzzer(fuzz_encodra_descriptor
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_encodra_descriptor.cpp ${PROJECT_SOURCE_DIR}/encoder/HidReportDescriptor.cpp
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_encodra_descriptor)
target_include_directories(fuzz_encodra_descriptor PRIVATE ${PROJECT_SOURCE_DIR}/encoder)
