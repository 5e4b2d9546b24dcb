/*
 * Keeps one current error per thread, replaced whole by each setter and read by the query
 * functions; being thread_local, it needs no lock.
 */
#include "Errors.h"

namespace rt {

namespace {
struct CurrentError {
    int code = 0;
    std::string driverText;
    std::string driverCode;
};
thread_local CurrentError current;
} // namespace

std::string errorText(int code)
{
    // Each row of ZAVO_ERRORS becomes one case, so a code listed twice would not compile.
    switch (code) {
#define ZAVO_ERROR_CASE(c, name, text) \
    case c:                            \
        return text;
        ZAVO_ERRORS(ZAVO_ERROR_CASE)
#undef ZAVO_ERROR_CASE
    default:
        return "Unknown Error";
    }
}

int errorCode() { return current.code; }
std::string error()
{
    // Error 90 gives its text alone, as the driver's part is read through fileError. Code 47 with
    // "trigger wipe" gives "Invalid Record Declaration: trigger wipe".
    if (current.code == Error::FileSystemError || current.driverText.empty())
        return errorText(current.code);
    return errorText(current.code) + ": " + current.driverText;
}
std::string fileErrorCode() { return current.code == Error::FileSystemError ? current.driverCode : std::string(); }
std::string fileError() { return current.code == Error::FileSystemError ? current.driverText : std::string(); }

void setError(int code)
{
    // The texts go too, or error() would append the previous failure's detail to the new code.
    current.code = code;
    current.driverText.clear();
    current.driverCode.clear();
}

void setDriverError(const std::string& driverText, const std::string& driverCode)
{
    current.code = Error::FileSystemError;
    current.driverText = driverText;
    current.driverCode = driverCode;
}

void clearError() { setError(0); }

void setError(const Error& error)
{
    current.code = error.code;
    current.driverText = error.driverText;
    current.driverCode = error.driverCode;
}

} // namespace rt
