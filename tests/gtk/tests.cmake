# The window tests start the real program, so they need it built and know where it is.
if(TARGET test_gtk AND TARGET brisel-daredove)
    set(generated ${CMAKE_CURRENT_BINARY_DIR}/generated)
    # A variant of the program for the window tests: <folder>/main.cpp with the page of
    # <folder>/page.
    function(daredove_window_variant name folder)
        set(table daredove_${folder}_table)
        daredove_embed_page(${table} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${folder}/page)
        add_executable(${name} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${folder}/main.cpp)
        target_link_libraries(${name} PRIVATE daredove_gtk ${table})
        target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
        target_compile_options(${name} PRIVATE ${DAREDOVE_WARNINGS})
    endfunction()
    pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
    # A variant whose page waits on answers that come 10 to 30 seconds late.
    daredove_window_variant(brisel-daredove-late-answers late_answers)
    # A variant whose page sends raw bodies and reports what reached the command.
    daredove_window_variant(brisel-daredove-raw-upload raw_upload)
    # A variant whose page keeps the bridge busy as a long session would.
    daredove_window_variant(brisel-daredove-long-session long_session)

    # The long session lasts minutes, most of them idle: a test of its own, started first so
    # that the others run beside it.
    add_executable(test_gtk_long_session ${CMAKE_CURRENT_LIST_DIR}/long_session/soak.cpp)
    target_link_libraries(test_gtk_long_session PRIVATE daredove_fakes GTest::gtest
        GTest::gtest_main PkgConfig::X11)
    target_include_directories(test_gtk_long_session PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    target_compile_options(test_gtk_long_session PRIVATE ${DAREDOVE_TEST_CODE_OPTIONS})
    add_dependencies(test_gtk_long_session brisel-daredove-long-session)
    target_compile_definitions(test_gtk_long_session PRIVATE
        DAREDOVE_LONG_SESSION_EXE="$<TARGET_FILE:brisel-daredove-long-session>")
    add_test(NAME window_long_session COMMAND test_gtk_long_session)
    set_tests_properties(window_long_session PROPERTIES LABELS window COST 1000 TIMEOUT 900)
    # A variant whose page calls the server status 1,500 times at once on a silent route.
    daredove_window_variant(brisel-daredove-status-flood status_flood)

    # A variant whose page, the real description code and styles over the launcher's bridge,
    # times the layout of the widest descriptions the back end gives.
    daredove_embed_page(daredove_description_layout_table ${DAREDOVE_LAYOUT_TEST_DIST})
    add_dependencies(daredove_description_layout_table_generate daredove_layout_test_bundle)
    add_executable(brisel-daredove-description-layout
        ${CMAKE_CURRENT_LIST_DIR}/description_layout/main.cpp)
    target_link_libraries(brisel-daredove-description-layout PRIVATE daredove_gtk
        daredove_description_layout_table)
    target_include_directories(brisel-daredove-description-layout PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    target_compile_options(brisel-daredove-description-layout PRIVATE ${DAREDOVE_WARNINGS})

    # A variant that watches its main loop while the page changes the store on a slow disk.
    daredove_window_variant(brisel-daredove-slow-disk slow_disk)

    # The real desktop tests drive the pointer and the keyboard through XTest.
    pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst)
    target_link_libraries(test_gtk PRIVATE PkgConfig::X11 PkgConfig::XTST)
    add_dependencies(test_gtk brisel-daredove brisel-daredove-placeholder
        brisel-daredove-late-answers brisel-daredove-raw-upload brisel-daredove-status-flood
        brisel-daredove-description-layout brisel-daredove-slow-disk daredove_slow_disk)
    target_compile_definitions(test_gtk PRIVATE
        DAREDOVE_EXE="$<TARGET_FILE:brisel-daredove>"
        DAREDOVE_PLACEHOLDER_EXE="$<TARGET_FILE:brisel-daredove-placeholder>"
        DAREDOVE_LATE_ANSWERS_EXE="$<TARGET_FILE:brisel-daredove-late-answers>"
        DAREDOVE_RAW_UPLOAD_EXE="$<TARGET_FILE:brisel-daredove-raw-upload>"
        DAREDOVE_STATUS_FLOOD_EXE="$<TARGET_FILE:brisel-daredove-status-flood>"
        DAREDOVE_DESCRIPTION_LAYOUT_EXE="$<TARGET_FILE:brisel-daredove-description-layout>"
        DAREDOVE_SLOW_DISK_EXE="$<TARGET_FILE:brisel-daredove-slow-disk>"
        DAREDOVE_SLOW_DISK_PRELOAD="$<TARGET_FILE:daredove_slow_disk>"
        DAREDOVE_ARTIFACTS="${PROJECT_SOURCE_DIR}/test-artifacts/shell")
endif()
