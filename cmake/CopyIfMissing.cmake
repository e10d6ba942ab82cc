# cmake -DSOURCE=<file> -DDEST_DIR=<folder> -P CopyIfMissing.cmake: copies SOURCE into
# DEST_DIR (owner read and write only) unless a file of that name is there, so the settings a
# program folder holds survive every build.
get_filename_component(name "${SOURCE}" NAME)
if(NOT EXISTS "${DEST_DIR}/${name}")
  file(COPY "${SOURCE}" DESTINATION "${DEST_DIR}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
