#include "records/records.hpp"
