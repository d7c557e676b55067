# The window tests start the real program, so they need it built and know where it is.
if(TARGET test_shell_gtk AND TARGET brisel-daredove)
    pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
    target_link_libraries(test_shell_gtk PRIVATE PkgConfig::X11)
    add_dependencies(test_shell_gtk brisel-daredove brisel-daredove-placeholder)
    target_compile_definitions(test_shell_gtk PRIVATE
        DAREDOVE_EXE="$<TARGET_FILE:brisel-daredove>"
        DAREDOVE_PLACEHOLDER_EXE="$<TARGET_FILE:brisel-daredove-placeholder>"
        DAREDOVE_ARTIFACTS="${PROJECT_SOURCE_DIR}/test-artifacts/shell")
endif()
