# AR_SANITIZE: everything built with AddressSanitizer and UndefinedBehaviorSanitizer
# (scripts/sanitize.sh, in a build folder of its own). AR_FUZZ adds libFuzzer's
# coverage to every library and builds the fuzz targets' fuzzing programs; clang only.
option(AR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(AR_FUZZ "Build the libFuzzer programs of fuzz/ (clang; implies AR_SANITIZE)" OFF)
if(AR_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(WARNING "AR_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++): the fuzzing programs are not built")
    set(AR_FUZZ OFF)
endif()
if(AR_SANITIZE OR AR_FUZZ)
    set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    if(AR_FUZZ)
        list(APPEND sanitizers -fsanitize=fuzzer-no-link)
    endif()
    target_compile_options(ar_settings INTERFACE ${sanitizers})
    target_link_options(ar_settings INTERFACE -fsanitize=address,undefined)
endif()
