#pragma once

namespace components {

// Base of everything the registry creates by ProgID.
class Component
{
public:
    virtual ~Component() = default;
};

} // namespace components
