#include "checksum.hpp"
