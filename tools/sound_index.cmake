# Writes DIR/index.json with each clip's length in seconds, measured with soxi.
#   cmake -DDIR=<dir> -DNAMES=<a,b,en/c,...> -DSOXI=<soxi> -P sound_index.cmake
# NAMES are paths relative to DIR without ".ogg"; the JSON keys are the same names.
string(REPLACE "," ";" names "${NAMES}")
set(json "{\n")
set(first TRUE)
foreach(n ${names})
  execute_process(COMMAND ${SOXI} -D ${DIR}/${n}.ogg
    OUTPUT_VARIABLE secs OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT secs MATCHES "^[0-9]+(\\.[0-9]+)?$" OR secs MATCHES "^0(\\.0*)?$")
    message(FATAL_ERROR "cannot measure ${DIR}/${n}.ogg (${secs})")
  endif()
  if(NOT first)
    string(APPEND json ",\n")
  endif()
  set(first FALSE)
  string(APPEND json "  \"${n}\": ${secs}")
endforeach()
string(APPEND json "\n}\n")
file(WRITE ${DIR}/index.json.tmp "${json}")
file(RENAME ${DIR}/index.json.tmp ${DIR}/index.json)
