/*
 * Fixed message texts for cable, timeout, ready-check and device failures. Line breaks inside them
 * are single carriage returns, the form HostServices::MessageBox takes, and inline constexpr lets
 * several sources include the header without duplicate definitions.
 */
#pragma once

namespace vantora {

inline constexpr const char* kInvalidCableMessage = "Invalid cable settings. Check your settings.";
// Ends in a carriage return, so text appended to it starts on a line of its own.
inline constexpr const char* kSendTimeoutMessage = "Timeout occured when sending byte.\r";
// Begins with a space, so it can directly follow whatever is put before it.
inline constexpr const char* kSendTimeoutSuffix = " bit was sent ok.";
inline constexpr const char* kReceiveTimeoutMessage = "Timeout occured when receiving byte.";
inline constexpr const char* kAbortedMessage = "Operation aborted.";
inline constexpr const char* kNotReadyMessage =
    "Calculator is not ready!\r* Check the cable\r* Be sure that you are in homescreen (press <diamond> and Q)";
// A calculator that answers the ready check with a refusing status is there but cannot take part.
inline constexpr const char* kBusyMessage =
    "The calculator is busy: it answered, but cannot take part in a transfer now.\r* Finish what it is doing "
    "(a running program, a menu or a dialog)\r* Be sure that you are in homescreen (press <diamond> and Q)";
inline constexpr const char* kComportErrorMessage = "An error occured while opening the comport!";
inline constexpr const char* kDeviceLostMessage =
    "The serial device was disconnected (a USB-serial adapter unplugged, or the device gone).\r"
    "Plug it in again and start the transfer once more.";
inline constexpr const char* kUsbOpenErrorMessage = "An error occurred while opening the USB cable!";
inline constexpr const char* kUsbLostMessage =
    "The USB cable was unplugged (or it stopped answering).\r"
    "Plug it in again and start the transfer once more.";

}  // namespace vantora
