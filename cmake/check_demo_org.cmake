# Runs the demo-organisation program twice on one fresh folder: the first run fills it, the second must
# refuse the filled folder with a message (exit 1) instead of writing a second organisation or hanging.
#   cmake -DTOOL=<tavrin-demo-org> -DWORK=<scratch folder> -P check_demo_org.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(ENV{TAVRIN_ORG_PASSWORD} "Demo-check-2468")

execute_process(COMMAND "${TOOL}" --data "${WORK}/data" --email demo@example.com
                RESULT_VARIABLE first OUTPUT_VARIABLE firstOut ERROR_VARIABLE firstErr TIMEOUT 120)
if(NOT first EQUAL 0 OR NOT firstOut MATCHES "done: ")
  message(FATAL_ERROR "the first run did not fill the folder (${first}):\n${firstOut}\n${firstErr}")
endif()

execute_process(COMMAND "${TOOL}" --data "${WORK}/data" --email demo@example.com
                RESULT_VARIABLE second OUTPUT_VARIABLE secondOut ERROR_VARIABLE secondErr TIMEOUT 60)
if(NOT second EQUAL 1 OR NOT secondErr MATCHES "already holds staff or clients")
  message(FATAL_ERROR "the second run did not refuse the filled folder (${second}):\n${secondOut}\n${secondErr}")
endif()
file(REMOVE_RECURSE "${WORK}")
