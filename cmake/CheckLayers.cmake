# Keeps the walls between the layers of app/: run as
#   cmake -DSOURCE_DIR=<project> -DWIDGETS_DIR=<QtWidgets include folder> -P CheckLayers.cmake
# Fails when a windowless layer includes a Qt Widgets header, or when a layer includes a
# header of a layer it may not use. Headers are known by file name, as the sources include them.

cmake_minimum_required(VERSION 3.25)

# Each layer and the layers it may use (itself included), bottom up.
set(uses_core       core)
set(uses_card       core card)
set(uses_data       core card data)
set(uses_domain     core card data domain)
set(uses_appearance core appearance)
set(uses_frame      core card data domain appearance frame)
set(uses_idcard     core card data domain appearance frame idcard)
set(uses_screens    core card data domain appearance frame idcard screens)
set(uses_shell      core card data domain appearance frame idcard screens shell)
set(layers core card data domain appearance frame idcard screens shell)
set(windowless core card data domain)

# Which layer owns each header of app/.
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE headers RELATIVE ${SOURCE_DIR}/app/${layer} ${SOURCE_DIR}/app/${layer}/*.h)
  foreach(h IN LISTS headers)
    get_filename_component(name ${h} NAME)
    set(owner_${name} ${layer})
  endforeach()
endforeach()

# The Qt Widgets headers, by the names a source may include them under.
file(GLOB widget_headers RELATIVE ${WIDGETS_DIR} ${WIDGETS_DIR}/Q*)
foreach(h IN LISTS widget_headers)
  set(widget_${h} 1)
endforeach()

set(faults)
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/app/${layer}/*.h ${SOURCE_DIR}/app/${layer}/*.cpp)
  foreach(src IN LISTS sources)
    file(STRINGS ${src} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${src})
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" inc "${line}")
      get_filename_component(name ${inc} NAME)
      if(layer IN_LIST windowless AND (inc MATCHES "^QtWidgets/" OR DEFINED widget_${inc}))
        list(APPEND faults "${shown}: the ${layer} layer has no widgets, but includes <${inc}>")
      endif()
      if(DEFINED owner_${name} AND NOT owner_${name} IN_LIST uses_${layer})
        list(APPEND faults "${shown}: the ${layer} layer may not use ${owner_${name}} (${inc})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Layer walls broken:\n  ${text}")
endif()
message(STATUS "Layer walls hold")
