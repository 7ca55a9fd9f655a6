/*
 * Turns printer port register accesses into ppdev ioctls. The address is looked up in
 * LptAddresses, and the index found selects both the device path and the slot that caches its
 * descriptor. The first access opens and claims the device, later ones reuse it, and the
 * destructor releases it. An unknown address or a failed open or claim is thrown as
 * EDeviceUnavailable.
 */
#include "link/ppdev_port_io.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "link/exceptions.h"
#include "link/tti92.h"

namespace vantora {

namespace {

// Index of the port whose base is address - offset, or -1.
int PortIndex(std::uint16_t address, std::uint16_t offset) {
  for (std::size_t i = 0; i < LptAddresses.size(); ++i) {
    // With offset 1 for the status register, an entry of 0x378 matches address 0x379.
    if (LptAddresses[i] + offset == address) return static_cast<int>(i);
  }
  return -1;
}

EDeviceUnavailable NoPortAt(unsigned base) {
  char text[64];
  std::snprintf(text, sizeof text, "There is no printer port at address 0x%X.", base);
  return EDeviceUnavailable(text);
}

std::string OwningGroup(const std::string& path) {
  struct stat info {};
  // The group only fills in the advice text, so a failed lookup falls back to a default name.
  if (stat(path.c_str(), &info) != 0) return "lp";
  const struct group* group = getgrgid(info.st_gid);
  return group != nullptr ? group->gr_name : "lp";
}

std::string OpenFailure(const std::string& path, int error) {
  std::string text = "Cannot use the printer port " + path + ":\r" + std::strerror(error);
  if (error == EACCES || error == EPERM) {
    const std::string group = OwningGroup(path);
    // ENOTTY belongs here too: a path can open and still not know the PPCLAIM request. Errors in
    // neither branch show only the system's reason.
    text += "\rAdd your user to the group \"" + group + "\" (sudo usermod -aG " + group +
            " $USER), then log in again.";
  } else if (error == ENOENT || error == ENODEV || error == ENXIO || error == ENOTTY) {
    text += "\rThis computer has no such printer port (is the parport_pc module loaded?). Choose the serial cable "
            "or another port in the settings.";
  }
  return text;
}

}  // namespace

PpdevPortIO::~PpdevPortIO() {
  for (int& fd : fds_) {
    if (fd >= 0) {
      // The claim is given back while the descriptor is still open.
      ioctl(fd, PPRELEASE);
      close(fd);
      fd = -1;
    }
  }
}

std::string PpdevPortIO::DevicePath(std::size_t port_index) const {
  return device_prefix_ + std::to_string(port_index);
}

int PpdevPortIO::Device(std::size_t port_index) {
  int& fd = fds_[port_index];
  if (fd >= 0) return fd;
  const std::string path = DevicePath(port_index);
  const int opened = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (opened < 0) throw EDeviceUnavailable(OpenFailure(path, errno));
  if (ioctl(opened, PPCLAIM) != 0) {
    // Saved first, because close may overwrite errno.
    const int error = errno;
    close(opened);
    throw EDeviceUnavailable(OpenFailure(path, error));
  }
  // Cached only once claimed; after a failure the slot stays -1 and the next access tries again.
  fd = opened;
  return fd;
}

void PpdevPortIO::PortOut(std::uint16_t address, std::uint8_t value) {
  const int index = PortIndex(address, 0);
  if (index < 0) throw NoPortAt(address);
  unsigned char data = value;
  ioctl(Device(static_cast<std::size_t>(index)), PPWDATA, &data);
}

std::uint8_t PpdevPortIO::PortIn(std::uint16_t address) {
  const int index = PortIndex(address, 1);
  // Names the base address in the message, not the status register's.
  if (index < 0) throw NoPortAt(address - 1u);
  unsigned char status = 0xFF;
  ioctl(Device(static_cast<std::size_t>(index)), PPRSTATUS, &status);
  return status;
}

}  // namespace vantora
