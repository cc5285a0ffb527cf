# The npm (and the Node.js beside it) that builds the front end: the project's own copy under
# .tools/node when scripts/setup.sh installed one, else the first on PATH. Run it as
# `cmake -E env ${PV_NPM_ENV} ... ${PV_NPM_PROGRAM}`: PV_NPM_ENV puts that Node first on PATH, so
# that the tools npm starts use the same one.
include_guard(DIRECTORY)

set(pv_own_node_bin ${PROJECT_SOURCE_DIR}/.tools/node/node_modules/.bin)
# Found again at every configure, so a Node installed by setup.sh since is picked up.
find_program(PV_NPM_PROGRAM npm HINTS ${pv_own_node_bin} NO_CACHE)
if(NOT PV_NPM_PROGRAM)
    message(FATAL_ERROR "npm not found: run scripts/setup.sh")
endif()
get_filename_component(pv_node_dir ${PV_NPM_PROGRAM} DIRECTORY)
find_program(PV_NODE_PROGRAM node HINTS ${pv_node_dir} NO_DEFAULT_PATH NO_CACHE)
if(NOT PV_NODE_PROGRAM)
    find_program(PV_NODE_PROGRAM node NO_CACHE)
endif()
execute_process(COMMAND ${PV_NODE_PROGRAM} --version OUTPUT_VARIABLE pv_node_version
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE pv_node_status)
string(REGEX REPLACE "^v" "" pv_node_version "${pv_node_version}")
# The front end's tools support Node ^20.19, ^22.13 and 24 or later.
if(NOT pv_node_status EQUAL 0
   OR pv_node_version VERSION_LESS 20.19
   OR (pv_node_version VERSION_GREATER_EQUAL 21 AND pv_node_version VERSION_LESS 22.13)
   OR (pv_node_version VERSION_GREATER_EQUAL 23 AND pv_node_version VERSION_LESS 24))
    message(FATAL_ERROR "Node.js ${pv_node_version} at ${PV_NODE_PROGRAM} cannot build the front end "
                        "(it needs ^20.19, ^22.13 or 24 and later): run scripts/setup.sh")
endif()
message(STATUS "Front end built with Node.js ${pv_node_version} (${PV_NODE_PROGRAM})")
set(PV_NPM_ENV "PATH=${pv_node_dir}:$ENV{PATH}")
