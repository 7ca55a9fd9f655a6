/*
 * Builds the message for a device that failed to open: the path, the system's text for the error
 * code, then advice for the codes that have some, separated by '\r'. A refused access also looks
 * up the device's group, so that the advice can name it.
 */
#include "link/tty_open_error.h"

#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vantora {

namespace {

std::string GroupName(gid_t gid) {
  std::vector<char> buffer(1024);
  group entry{};
  group* found = nullptr;
  int result = 0;
  // ERANGE means the entry did not fit: the buffer doubles from 1024 bytes up to 1 MiB, after
  // which the numeric id stands in for the name.
  while ((result = getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (result == 0 && found != nullptr && found->gr_name != nullptr) return found->gr_name;
  return std::to_string(gid);
}

}  // namespace

std::string OpenErrorText(const std::string& path, int error) {
  std::string text = path + "\r" + std::strerror(error);
  switch (error) {
    case EACCES:
    case EPERM: {
      struct stat info {};
      if (stat(path.c_str(), &info) == 0) {
        const std::string owner = GroupName(info.st_gid);
        text += "\rThe device belongs to the group \"" + owner + "\". Add your user to the group \"" +
                owner + "\" (sudo usermod -aG " + owner + " $USER), then log in again.";
      } else {
        text += "\rCheck the access rights of the device.";
      }
      break;
    }
    case ENOENT:
      text += "\rThe device does not exist. Check the cable and the \"Serial device\" setting.";
      break;
    case EBUSY:
      text += "\rThe device is in use by another program.";
      break;
    case ENOTTY:
      text += "\rThe device is not a serial port.";
      break;
    default:
      break;
  }
  return text;
}

}  // namespace vantora
