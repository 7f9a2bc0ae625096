# Sanitizer and fuzzing builds instrument everything the build compiles, JUCE included. Their reports
# need file and line only: -g1 keeps the line tables and leaves out the rest of the debug information,
# which made these builds a fifth slower.
option(ORVAN_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(ORVAN_SANITIZER STREQUAL "address")
    # JUCE's FLAC reader left-shifts negative samples (well defined since C++20), so that check is off.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize=shift-base -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined -g1)
    add_link_options(-fsanitize=address,undefined)
elseif(ORVAN_SANITIZER STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g1)
    add_link_options(-fsanitize=thread)
elseif(NOT ORVAN_SANITIZER STREQUAL "")
    message(FATAL_ERROR "ORVAN_SANITIZER must be empty, 'address' or 'thread'")
endif()

if(ORVAN_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "ORVAN_FUZZ needs clang (libFuzzer)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
