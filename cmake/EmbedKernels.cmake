# Run as a script: writes the .cl files of FOLDER into OUTPUT as initialisers of {file name, text}.
file(GLOB kernels ${FOLDER}/*.cl)
set(entries "// Generated from ${FOLDER}.\n")
foreach(kernel IN LISTS kernels)
  cmake_path(GET kernel FILENAME name)
  file(READ ${kernel} text)
  string(APPEND entries "{\"${name}\", R\"kernel(#line 1 \"${name}\"\n${text})kernel\"},\n")
endforeach()
file(WRITE ${OUTPUT} "${entries}")
