# The self-update tests start a real installer: a tiny program that records its arguments.
# They sign it with Debian's minisign tool at test time.
add_executable(daredove_test_installer ${CMAKE_CURRENT_LIST_DIR}/installer_probe/record_arguments.cpp)
if(TARGET test_update)
    find_program(MINISIGN_PROGRAM minisign REQUIRED)
    add_dependencies(test_update daredove_test_installer)
    target_compile_definitions(test_update PRIVATE
        DAREDOVE_TEST_INSTALLER="$<TARGET_FILE:daredove_test_installer>"
        DAREDOVE_MINISIGN="${MINISIGN_PROGRAM}"
        DAREDOVE_UPDATE_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")
endif()
