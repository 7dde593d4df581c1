// A small host schema for tests of the stand-in host: the classes the add-in
// names itself (customers, locations, devices, test reports with items and
// results, ...), with a few fields each, so that a test's host database is
// quick to create and its rows are easy to read.
#pragma once

#include <memory>

#include "HostSchema.h"

namespace testsupport {

std::shared_ptr<const host::Schema> SmallSchema();

}  // namespace testsupport
