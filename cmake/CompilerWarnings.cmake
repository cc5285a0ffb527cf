# pv_warnings: the warnings every target of ours is built with.
add_library(pv_warnings INTERFACE)
target_compile_options(pv_warnings INTERFACE
    -Wall
    -Wextra
    -Wpedantic
    -Wshadow              # a local hiding another name is nearly always a mistake
    -Wnon-virtual-dtor    # interfaces are deleted through their base
    -Wold-style-cast      # casts say which kind they are
    -Wcast-align
    -Wunused
    -Woverloaded-virtual
    -Wconversion          # silent narrowing of addresses and sizes loses data
    -Wsign-conversion
    -Wdouble-promotion    # float arithmetic stays float where the scanner asks for it
    -Wformat=2
    -Wimplicit-fallthrough
)
# On in the presets that the tests build (see CMakePresets.json), off in the release build that
# scripts/run.sh makes, so that a newer compiler's new warning does not stop a player's build.
option(PV_WARNINGS_AS_ERRORS "Treat warnings as errors" OFF)
if(PV_WARNINGS_AS_ERRORS)
    target_compile_options(pv_warnings INTERFACE -Werror)
endif()
