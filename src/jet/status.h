#pragma once

#include "binary/error.h"

namespace jet {

// The outcome of an operation on a Jet database: success or a value, or a
// failure whose message names the file and is fit to show the user as it
// stands. The shared error type under the names the Jet code reads best with.
using Status = binary::ErrorOr<void>;
template<typename T>
using Result = binary::ErrorOr<T>;

} // namespace jet
