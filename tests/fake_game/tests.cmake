# The launch tests' game: a small C++ stand-in for the Java program that follows a script, and
# the tiny Java game that the real-JVM test compiles with javac.
add_executable(fake_java ${CMAKE_CURRENT_LIST_DIR}/fake_java.cpp)
target_compile_options(fake_java PRIVATE ${DAREDOVE_WARNINGS})

foreach(suite test_game_launch test_commands)
    if(TARGET ${suite})
        add_dependencies(${suite} fake_java)
        target_compile_definitions(${suite} PRIVATE
            DAREDOVE_FAKE_JAVA="$<TARGET_FILE:fake_java>"
            DAREDOVE_TINY_GAME_SOURCE="${CMAKE_CURRENT_LIST_DIR}/TinyGame.java")
    endif()
endforeach()
