# The page bridge script (src/shell/page/bridge.js) under Node, with a fake message channel.
find_program(DAREDOVE_NODE node REQUIRED)
add_test(NAME shell_bridge_script
    COMMAND ${DAREDOVE_NODE} --test --test-reporter=spec ${CMAKE_CURRENT_LIST_DIR}/bridge_script.test.mjs)
set_tests_properties(shell_bridge_script PROPERTIES LABELS unit TIMEOUT 60)
