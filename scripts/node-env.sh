# Sourced by the other scripts: picks the Node.js that builds and tests the front end.
# The project's own copy under .tools/node (put there by setup.sh when the system's Node is
# missing or too old) comes first on PATH whenever it exists; otherwise the system's is used.
# CMake looks in the same place first, and asks pv_node_supported below (cmake/Node.cmake).

pv_own_node_bin="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/.tools/node/node_modules/.bin"

# The Node.js and npm that setup.sh installs when the system has no supported Node.
pv_node_version=22.24.0
pv_npm_version=10.9.11

# The Node.js versions that the front end's tools support, as pv_node_supported checks them.
pv_node_range="^20.19, ^22.13 or 24 and later"

if [ -x "$pv_own_node_bin/node" ]; then
  case ":$PATH:" in
    *":$pv_own_node_bin:"*) ;;
    *) export PATH="$pv_own_node_bin:$PATH" ;;
  esac
fi

# True when the node program (default: `node` on PATH) is of pv_node_range.
pv_node_supported() {
  local version major minor
  version=$("${1:-node}" --version 2>/dev/null) || return 1
  version=${version#v}
  major=${version%%.*}
  minor=${version#*.}
  minor=${minor%%.*}
  case $major$minor in *[!0-9]*|'') return 1 ;; esac
  ((major == 20 && minor >= 19)) || ((major == 22 && minor >= 13)) || ((major >= 24))
}

# True when .tools/node holds the pinned Node.js and npm.
pv_own_node_is_pinned() {
  [ "$("$pv_own_node_bin/node" --version 2>/dev/null)" = "v$pv_node_version" ] &&
    [ "$(PATH="$pv_own_node_bin:$PATH" npm --version 2>/dev/null)" = "$pv_npm_version" ]
}

# One line naming the Node.js and npm in use.
pv_node_report() {
  echo "Node.js $(node --version) at $(command -v node), npm $(npm --version 2>/dev/null || echo missing)"
}
