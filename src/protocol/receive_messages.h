#pragma once

namespace vantora {

inline constexpr const char* kRequestAckMissing = "Did not got requestACK";
inline constexpr const char* kBlockHeaderAckMissing = "Did not got Block-Header ACK";
inline constexpr const char* kScreenshotAckMissing = "Requstion ACK not received. Transfer aborted.";
inline constexpr const char* kDirectoryRequestUnanswered =
    "The calculator did not acknowledge the request for its directory. Make sure it shows the home screen "
    "and try again.";
inline constexpr const char* kListingCtsRefused =
    "The calculator did not acknowledge the request for the next directory entry. Transfer aborted.";

}  // namespace vantora
