# Dependencies of the Windows cross build that Debian packages for the build machine only:
# nlohmann/json (header-only) and GoogleTest, built here from the sources of the googletest package.

# The json headers alone, through a folder of their own: adding /usr/include itself would put
# the build machine's C library headers in front of mingw's.
find_path(PV_HOST_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(pv_json_dir ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${pv_json_dir})
file(CREATE_LINK ${PV_HOST_JSON_INCLUDE}/nlohmann ${pv_json_dir}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${pv_json_dir}
                      INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${pv_json_dir})

if(PV_BUILD_TESTS)
    set(PV_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
    if(NOT EXISTS ${PV_GOOGLETEST_SOURCE}/CMakeLists.txt)
        message(FATAL_ERROR "GoogleTest sources not found in ${PV_GOOGLETEST_SOURCE} (Debian package googletest)")
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${PV_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    # Test lists are read under wine when ctest runs, so building needs no wine.
    set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()
