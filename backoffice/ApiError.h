#pragma once

#include <stdexcept>
#include <string>

namespace backoffice
{

// A refused request: answered as an envelope with this status and message.
class ApiError : public std::runtime_error
{
public:
    ApiError(int status, const std::string& message) : std::runtime_error(message), FStatus(status) {}
    int Status() const { return FStatus; }

    static ApiError BadRequest(const std::string& message) { return ApiError(400, message); }
    static ApiError NotFound(const std::string& message) { return ApiError(404, message); }

private:
    int FStatus;
};

} // namespace backoffice
