# The page's tests: logic under Vitest with a fake bridge, and the page in headless Chromium.
if(NOT TARGET daredove_page)
    return()
endif()

set(DAREDOVE_FRONTEND_DIR ${PROJECT_SOURCE_DIR}/frontend)

add_test(NAME frontend_logic
    COMMAND ${DAREDOVE_FRONTEND_DIR}/node_modules/.bin/vitest run --reporter=default
    WORKING_DIRECTORY ${DAREDOVE_FRONTEND_DIR})
set_tests_properties(frontend_logic PROPERTIES LABELS frontend TIMEOUT 300)

find_program(DAREDOVE_NODE node REQUIRED)

# The page's imports keep its layers: none goes up, none between two screens, none in a circle.
add_test(NAME frontend_layers
    COMMAND ${DAREDOVE_NODE} --test --test-reporter=spec ${PROJECT_SOURCE_DIR}/scripts/check-page-layers.test.mjs
    WORKING_DIRECTORY ${DAREDOVE_FRONTEND_DIR})
set_tests_properties(frontend_layers PROPERTIES LABELS frontend TIMEOUT 60)

file(GLOB DAREDOVE_PAGE_TESTS CONFIGURE_DEPENDS ${DAREDOVE_FRONTEND_DIR}/page-tests/*.test.mjs)
# Each file starts its own browser and each test its own page, so the files run side by side.
# The longest test of the run: CTest starts it first.
add_test(NAME frontend_page
    COMMAND ${DAREDOVE_NODE} --test --test-concurrency=4 --test-reporter=spec ${DAREDOVE_PAGE_TESTS}
    WORKING_DIRECTORY ${DAREDOVE_FRONTEND_DIR})
set_tests_properties(frontend_page PROPERTIES
    LABELS browser
    COST 1000
    TIMEOUT 1800
    ENVIRONMENT "DAREDOVE_PAGE_TEST_DIST=${DAREDOVE_PAGE_TEST_DIST};DAREDOVE_ARTIFACTS=${PROJECT_SOURCE_DIR}/test-artifacts/frontend")

# The built page in the real program's window, in a private X server and session bus.
if(TARGET brisel-daredove)
    add_test(NAME frontend_window
        COMMAND ${DAREDOVE_NODE} --test --test-reporter=spec ${CMAKE_CURRENT_LIST_DIR}/window.test.mjs)
    set_tests_properties(frontend_window PROPERTIES
        LABELS window
        TIMEOUT 300
        ENVIRONMENT "DAREDOVE_EXE=$<TARGET_FILE:brisel-daredove>;DAREDOVE_ARTIFACTS=${PROJECT_SOURCE_DIR}/test-artifacts/frontend")
endif()
