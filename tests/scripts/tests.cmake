# The include lines of src/ keep to the program's layers (scripts/check-includes.py), and the
# check itself refuses what it should, on small trees of its own.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME include_layers
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check-includes.py
        ${PROJECT_SOURCE_DIR}/src)
add_test(NAME include_layers_check
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/check_includes_test.py)
set_tests_properties(include_layers include_layers_check PROPERTIES LABELS unit)
