#pragma once
// The runtime's error codes and texts, and the current error of each logical thread.
// Every file and list operation leaves its outcome here; the caller tests it at once.

#include <string>
#include <utility>

namespace rt {

// X-macro: code, name, text. The one table that the code and the tests read.
#define ZAVO_ERRORS(X)                                         \
    X(0, NoError, "No error")                                  \
    X(2, FileNotFound, "File Not Found")                       \
    X(5, AccessDenied, "Access Denied")                        \
    X(30, EntryNotFound, "Entry Not Found")                    \
    X(33, RecordNotAvailable, "Record Not Available")          \
    X(35, RecordNotFound, "Record Not Found")                  \
    X(37, FileNotOpen, "File Not Open")                        \
    X(40, DuplicateKey, "Creates Duplicate Key")               \
    X(46, KeysInvalid, "Keys Need Rebuilding")                 \
    X(47, InvalidRecordDeclaration, "Invalid Record Declaration") \
    X(52, FileAlreadyOpen, "File Already Open")                \
    X(56, TransactionActive, "LOGOUT Already Active")          \
    X(90, FileSystemError, "File System Error")

// An error as a value: its code and, for error 90, the driver's own text and code. Its
// constants are the codes (Error::FileNotFound). The file driver returns it inside its results;
// the procedures meet it as their thread's current error.
struct Error {
#define ZAVO_ERROR_CONSTANT(code, name, text) static constexpr int name = code;
    ZAVO_ERRORS(ZAVO_ERROR_CONSTANT)
#undef ZAVO_ERROR_CONSTANT
    // The end of the file or of a key is "Record Not Available".
    static constexpr int EndOfFile = RecordNotAvailable;

    explicit Error(int errorCode = NoError) : code(errorCode) {}
    // Error 90 with the driver's own text and code.
    static Error driver(std::string text, std::string driverCode)
    {
        Error e(FileSystemError);
        e.driverText = std::move(text);
        e.driverCode = std::move(driverCode);
        return e;
    }

    // Error 47 naming what the stored file holds that its layout does not.
    static Error layout(std::string what)
    {
        Error e(InvalidRecordDeclaration);
        e.driverText = std::move(what);
        return e;
    }

    int code;
    std::string driverText; // for error 90; for any other code what it found, if anything
    std::string driverCode;
};

// The runtime's text for an error code ("Unknown Error" for a code not in the table).
std::string errorText(int code);

// The current error of the calling logical thread.
int errorCode();
std::string error();          // the runtime's text for errorCode(), and what it found ("...: trigger wipe")
std::string fileErrorCode();  // the driver's own code when errorCode() is 90, else empty
std::string fileError();      // the driver's own text when errorCode() is 90, else empty

// Sets the calling thread's current error (code 0 clears it).
void setError(int code);
// Sets error 90 with the driver's own text and code.
void setDriverError(const std::string& driverText, const std::string& driverCode);
void clearError();
// Sets the calling thread's current error from an error value.
void setError(const Error& error);

} // namespace rt
