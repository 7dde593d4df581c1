// The tester-file builder lives with the data tools, which build sample files
// with it; tests and benchmarks use the same one.
#pragma once

#include "../../data/tools/TesterFileBuilder.h"
