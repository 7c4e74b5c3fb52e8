#include "reference_encoder.hpp"
