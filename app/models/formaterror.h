#pragma once

#include <stdexcept>
#include <string>

// A body or payload from the till that cannot be read. The HTTP layer answers
// every one of these alike (400 "bad_payload"); anything else is an internal error.
class FormatError : public std::runtime_error
{
public:
    explicit FormatError(const std::string &message) : std::runtime_error(message) { }
};
