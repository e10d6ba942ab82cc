# Fuzz targets of app/domain: the rights-string decoder and the photo file name.
foreach(part rights photoname)
  lumora_add_fuzzer(fuzz_domain_${part}
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_domain_${part}.cpp
    LIBS lumora_domain
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_domain_${part})
endforeach()
