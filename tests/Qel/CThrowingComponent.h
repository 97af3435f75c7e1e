#pragma once

#include "Qel/CQelUnknown.h"

#include <stdexcept>

// A component whose constructor throws, to show what the creation template does with it.
class CThrowingComponent : public CQelUnknown {
public:
    explicit CThrowingComponent(IQelUnknown* outer) : CQelUnknown(outer) {
        throw std::runtime_error("construction failed");
    }
};
