# Fills a fresh folder with the demo organisation, then walks its screens offscreen at 1280 x 720 and fails
# on a stored code or a developer's text that a person would read (tools/demo_org/walk/).
#   cmake -DTOOL=<tavrin-demo-org> -DWALK=<tavrin-demo-walk> -DWORK=<scratch folder> -P check_demo_walk.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/pictures")
set(ENV{TAVRIN_ORG_PASSWORD} "Demo-walk-2468")

execute_process(COMMAND "${TOOL}" --data "${WORK}/data" --email walk@example.com
                RESULT_VARIABLE filled OUTPUT_VARIABLE fillOut ERROR_VARIABLE fillErr TIMEOUT 120)
if(NOT filled EQUAL 0)
  message(FATAL_ERROR "the demo program did not fill the folder (${filled}):\n${fillOut}\n${fillErr}")
endif()

set(ENV{TAVRIN_DEMO_DATA} "${WORK}/data")
set(ENV{TAVRIN_DEMO_EMAIL} "walk@example.com")
set(ENV{TAVRIN_SCREENSHOT_DIR} "${WORK}/pictures")
set(ENV{QT_QPA_PLATFORM} "offscreen")
execute_process(COMMAND "${WALK}" --gtest_brief=1 RESULT_VARIABLE walked OUTPUT_VARIABLE walkOut
                ERROR_VARIABLE walkErr TIMEOUT 240)
if(NOT walked EQUAL 0)
  message(FATAL_ERROR "the walk found texts a person should not read (${walked}):\n${walkOut}\n${walkErr}")
endif()
message(STATUS "${walkOut}")
file(REMOVE_RECURSE "${WORK}")
