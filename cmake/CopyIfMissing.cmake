# cmake -DSOURCE=a -DTARGET=b -P CopyIfMissing.cmake: copies a to b unless b exists, readable
# by its owner only (the settings file holds a password).
if(NOT EXISTS "${TARGET}")
  get_filename_component(dir "${TARGET}" DIRECTORY)
  file(COPY "${SOURCE}" DESTINATION "${dir}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
