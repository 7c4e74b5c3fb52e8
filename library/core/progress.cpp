#include "progress.hpp"
