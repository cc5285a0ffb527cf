// The catalogue client's build-time settings, kept in one small file so that a test build of
// the program can compile it with a loopback address and a test authority of its own.
#include "cloud/client.hpp"

// Trusted roots in place of the system's store: set only by test builds; the program uses the
// system's store.
#ifndef PV_CLOUD_CA_FILE
#define PV_CLOUD_CA_FILE ""
#endif

namespace pv::cloud {

ClientOptions default_client_options() { return {PV_CLOUD_BASE_URL, PV_CLOUD_CA_FILE}; }

} // namespace pv::cloud
