# Converts a chart whose track needs more memory than the process may take (an address-space
# limit of 2 GB) and checks that the tool still ends with a result line and exit code 2.
# cmake -DTOOL=convert-chart -DKEY_SOUND=... -DWORK=folder -P check-failure-result.cmake
cmake_minimum_required(VERSION 3.16)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY_FILE "${KEY_SOUND}" "${WORK}/a.wav")
# 999 bars at 120 BPM: a track of 88 million frames, 1.4 GB in memory.
file(WRITE "${WORK}/long.bms" "#BPM 120\n#WAV01 a.wav\n#00011:01\n#99911:01\n")
execute_process(COMMAND sh -c "ulimit -v 2000000 && exec \"$0\" \"$1\" \"$2\"" "${TOOL}" "${WORK}/long.bms" "${WORK}/out.wav"
  RESULT_VARIABLE _code OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
file(REMOVE_RECURSE "${WORK}")
message("${_out}${_err}")
if(NOT _code STREQUAL "2")
  message(FATAL_ERROR "exit code ${_code}, not 2")
endif()
if(NOT _out MATCHES "\nresult: Failed: out of memory \\(std::bad_alloc\\)\n$")
  message(FATAL_ERROR "no closing result line for the failure")
endif()
