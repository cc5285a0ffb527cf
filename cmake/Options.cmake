# pv_options: build options shared by every target of ours.
add_library(pv_options INTERFACE)

option(PV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(PV_SANITIZE)
    target_compile_options(pv_options INTERFACE
        -fsanitize=address,undefined
        -fno-sanitize-recover=undefined   # a UB report fails the test instead of scrolling by
        -fno-omit-frame-pointer)          # readable stack traces
    target_link_options(pv_options INTERFACE -fsanitize=address,undefined)
endif()

# In the fuzz build every library is instrumented, so the fuzzers see coverage inside them.
# (PV_FUZZ comes from the fuzz preset's cache.)
if(PV_FUZZ)
    target_compile_options(pv_options INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined
        -fno-sanitize-recover=undefined)
    target_link_options(pv_options INTERFACE -fsanitize=address,undefined)
endif()
