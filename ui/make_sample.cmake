# Speaks TEXT to OUT (mp3) with the local engine of CLI, in a private data
# folder so a build never touches the user's.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/data ${WORK}/out)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK}/data HOME=${WORK}
          ${CLI} tts --service local --format mp3 --quiet --out ${WORK}/out ${TEXT}
  RESULT_VARIABLE rc)
get_filename_component(stem ${TEXT} NAME_WE)
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/out/${stem}.mp3)
  message(FATAL_ERROR "the local engine did not speak the sample (exit ${rc})")
endif()
file(COPY_FILE ${WORK}/out/${stem}.mp3 ${OUT})
file(REMOVE_RECURSE ${WORK})
