/*
 * Texts for exchanges in which the calculator sends data to the PC, kept with the entry limit that
 * one of them quotes. They are complete messages with nothing to fill in, so figures inside them
 * are plain text.
 */
#pragma once

#include <cstddef>

namespace vantora {

inline constexpr const char* kRequestAckMissing = "Did not got requestACK";
inline constexpr const char* kBlockHeaderAckMissing = "Did not got Block-Header ACK";
inline constexpr const char* kScreenshotAckMissing = "Requstion ACK not received. Transfer aborted.";
inline constexpr const char* kDirectoryRequestUnanswered =
    "The calculator did not acknowledge the request for its directory. Make sure it shows the home screen "
    "and try again.";
// A calculator holds far fewer; a listing that goes on past this is not one.
inline constexpr std::size_t kLargestDirectory = 16384;
// The 16384 is written out here, so it has to change together with kLargestDirectory.
inline constexpr const char* kDirectoryTooLong =
    "The calculator's directory goes on past 16384 entries, more than a TI-92 can hold. Transfer aborted.";
// 1048576 bytes is 1024 times 1024, one mebibyte.
inline constexpr const char* kBackupTooLarge =
    "The backup goes on past 1048576 bytes, more than a TI-92's memory can hold. Transfer aborted.";
inline constexpr const char* kBackupEmpty =
    "The calculator sent an empty backup: nothing was received, and nothing was saved. Transfer aborted.";
inline constexpr const char* kListingCtsRefused =
    "The calculator did not acknowledge the request for the next directory entry. Transfer aborted.";

}  // namespace vantora
