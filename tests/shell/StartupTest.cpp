#include <gtest/gtest.h>

#include "shell/Startup.h"
