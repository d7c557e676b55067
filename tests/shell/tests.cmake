# The window tests start the real program, so they need it built and know where it is.
if(TARGET test_shell_gtk AND TARGET brisel-daredove)
    # A variant whose page waits on answers that come 10 to 30 seconds late.
    set(generated ${CMAKE_CURRENT_BINARY_DIR}/generated)
    daredove_embed_page(daredove_late_answers_table ${CMAKE_CURRENT_LIST_DIR}/gtk/late_answers/page)
    add_executable(brisel-daredove-late-answers ${CMAKE_CURRENT_LIST_DIR}/gtk/late_answers/main.cpp)
    target_link_libraries(brisel-daredove-late-answers PRIVATE daredove_shell_gtk
        daredove_late_answers_table)
    target_compile_options(brisel-daredove-late-answers PRIVATE ${DAREDOVE_WARNINGS})

    pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
    target_link_libraries(test_shell_gtk PRIVATE PkgConfig::X11)
    add_dependencies(test_shell_gtk brisel-daredove brisel-daredove-placeholder
        brisel-daredove-late-answers)
    target_compile_definitions(test_shell_gtk PRIVATE
        DAREDOVE_EXE="$<TARGET_FILE:brisel-daredove>"
        DAREDOVE_PLACEHOLDER_EXE="$<TARGET_FILE:brisel-daredove-placeholder>"
        DAREDOVE_LATE_ANSWERS_EXE="$<TARGET_FILE:brisel-daredove-late-answers>"
        DAREDOVE_ARTIFACTS="${PROJECT_SOURCE_DIR}/test-artifacts/shell")
endif()
