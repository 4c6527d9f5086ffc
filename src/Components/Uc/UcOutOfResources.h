#pragma once
// Raised when a list control refuses an item ("Unable to insert a line").
#include "base/Exceptions.h"

class EOutOfResources : public Exception {
    using Exception::Exception;
};
