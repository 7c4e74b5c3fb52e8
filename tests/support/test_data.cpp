#include "test_data.hpp"
