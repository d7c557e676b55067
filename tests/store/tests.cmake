# The store on a disk that is slow or failing: the stand-in for such a disk is preloaded into
# the test, and each test sets how the disk behaves through the environment.
add_executable(test_store_slow_disk
    ${CMAKE_CURRENT_LIST_DIR}/slow_disk/store_on_a_slow_disk.cpp)
target_link_libraries(test_store_slow_disk PRIVATE daredove_fakes GTest::gtest GTest::gtest_main)
target_compile_options(test_store_slow_disk PRIVATE ${DAREDOVE_TEST_CODE_OPTIONS})
add_test(NAME store_slow_disk COMMAND test_store_slow_disk)
set_tests_properties(store_slow_disk PROPERTIES LABELS disk
    ENVIRONMENT "LD_PRELOAD=$<TARGET_FILE:daredove_slow_disk>")
