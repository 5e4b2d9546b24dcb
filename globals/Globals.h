#pragma once
// The program's global state, shared by every procedure and thread without locks: threads
// switch only while a procedure waits for its next event.

#include <cstdint>

namespace REQ {
constexpr std::int32_t NONE = 0;
constexpr std::int32_t INSERT = 1;
constexpr std::int32_t CHANGE = 2;
constexpr std::int32_t DELETE = 3;
constexpr std::int32_t SELECT = 4;
} // namespace REQ

namespace RESP {
constexpr std::int32_t COMPLETED = 1;
constexpr std::int32_t CANCELLED = 2;
} // namespace RESP

namespace GLO {
// The request a caller hands to the procedure it calls next; cleared by every procedure on entry.
inline std::int32_t REQUEST = 0;
// The outcome a procedure hands back to its caller.
inline std::int32_t RESPONSE = 0;
// "Preview All Reports": 1 shows report pages in the preview before printing.
inline std::uint8_t PREVIEWREQ = 1;
// The scrolling client area of a window, as last found by FINDCLIENTWINDOW.
inline std::uint16_t CLIENTWINDOW = 0;
} // namespace GLO
