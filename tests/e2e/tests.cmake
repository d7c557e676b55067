# The end-to-end test: the test variant of the real program (same sources and GTK shell; its
# service addresses come from a file named at start, and its web view may be driven by
# WebDriver), played through WebKitWebDriver against a loopback world.
if(NOT TARGET daredove_gtk OR NOT TARGET daredove_page)
    return()
endif()

add_executable(brisel-daredove-e2e ${CMAKE_CURRENT_LIST_DIR}/variant_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/endpoints_file.cpp)
target_include_directories(brisel-daredove-e2e PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(brisel-daredove-e2e PRIVATE daredove_gtk daredove_page_table)
target_compile_options(brisel-daredove-e2e PRIVATE ${DAREDOVE_WARNINGS})

pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
add_executable(test_e2e ${CMAKE_CURRENT_LIST_DIR}/player_journey.cpp
    ${CMAKE_CURRENT_LIST_DIR}/real_screens.cpp
    ${CMAKE_CURRENT_LIST_DIR}/journey_world.cpp ${CMAKE_CURRENT_LIST_DIR}/webdriver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/endpoints_file.cpp)
target_link_libraries(test_e2e PRIVATE daredove_fakes GTest::gtest GTest::gtest_main
    PkgConfig::X11 PkgConfig::ZLIB)
target_compile_options(test_e2e PRIVATE ${DAREDOVE_TEST_CODE_OPTIONS})
target_precompile_headers(test_e2e REUSE_FROM daredove_fakes)
add_dependencies(test_e2e brisel-daredove-e2e)
target_compile_definitions(test_e2e PRIVATE
    DAREDOVE_E2E_EXE="$<TARGET_FILE:brisel-daredove-e2e>"
    DAREDOVE_ARTIFACTS="${PROJECT_SOURCE_DIR}/test-artifacts/e2e"
    DAREDOVE_TINY_GAME_SOURCE="${PROJECT_SOURCE_DIR}/tests/fake_game/TinyGame.java"
    DAREDOVE_TINY_GAME_CLASS="brisel.TinyGame")
# One process: the steps share one player's home folder, in order.
add_test(NAME e2e_player_journey COMMAND test_e2e --gtest_filter=PlayerJourney.*)
set_tests_properties(e2e_player_journey PROPERTIES LABELS e2e TIMEOUT 900 RUN_SERIAL TRUE)
# The real screens drawn from the back end's answers, in a desktop of their own.
add_test(NAME e2e_real_screens COMMAND test_e2e --gtest_filter=RealScreens.*)
set_tests_properties(e2e_real_screens PROPERTIES LABELS e2e TIMEOUT 300 RUN_SERIAL TRUE)
