#include "decoder.hpp"
