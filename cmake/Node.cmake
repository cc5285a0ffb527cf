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
                OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX REPLACE "^v" "" pv_node_version "${pv_node_version}")
# The supported versions are written once, in scripts/node-env.sh, which the scripts use too.
execute_process(COMMAND bash -c "source \"$1\" && echo \"$pv_node_range\" && pv_node_supported \"$2\""
                        check-node ${PROJECT_SOURCE_DIR}/scripts/node-env.sh ${PV_NODE_PROGRAM}
                OUTPUT_VARIABLE pv_node_range OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE pv_node_status)
if(NOT pv_node_status EQUAL 0)
    message(FATAL_ERROR "Node.js ${pv_node_version} at ${PV_NODE_PROGRAM} cannot build the front end "
                        "(it needs ${pv_node_range}): run scripts/setup.sh")
endif()
message(STATUS "Front end built with Node.js ${pv_node_version} (${PV_NODE_PROGRAM})")
set(PV_NPM_ENV "PATH=${pv_node_dir}:$ENV{PATH}")
