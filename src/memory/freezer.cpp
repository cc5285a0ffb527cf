#include "memory/process.hpp"
