/*
 * Builds the addresses and messages for the web pages, working on text and paths without touching
 * the disk.
 */
#include "wizard/web_address.h"

#include <cctype>
#include <cstdio>

namespace vantora {

namespace fs = std::filesystem;

namespace {

// Path characters that may stand in a URL as they are; everything else is percent-encoded.
bool KeptInUrl(unsigned char c) {
  return std::isalnum(c) != 0 || c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
}

// Works on bytes: a space becomes "%20". The unsigned cast matters, since a negative char would
// print as eight hex digits and be cut off to fit the buffer.
std::string PercentEncoded(const std::string& path) {
  std::string out;
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (KeptInUrl(c)) {
      out += ch;
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", c);
      out += escape;
    }
  }
  return out;
}

}  // namespace

fs::path SharedDataFolder(const fs::path& program_path) {
  // "/opt/v/bin/vantora" gives "/opt/v/share/vantora"; symbolic links are not followed.
  return (program_path.parent_path() / ".." / "share" / "vantora").lexically_normal();
}

std::string PageNotOpenedMessage(const std::string& browser_address) {
  return "The page could not be opened: no web browser took it.\rOpen this address in your web browser:\r" +
         browser_address;
}

std::string LocalWebsite(const fs::path& shared_data_folder) {
  std::string site = (shared_data_folder / "site").lexically_normal().string();
  while (site.size() > 1 && site.back() == '/') site.pop_back();
  return "file://" + PercentEncoded(site);
}

std::string BrowserAddress(const std::string& address) {
  if (address.rfind("file://", 0) == 0 && !address.empty() && address.back() == '/') return address + "index.html";
  return address;
}

}  // namespace vantora
