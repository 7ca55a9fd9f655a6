#pragma once

#include <filesystem>
#include <string>

namespace vantora {

// The data shipped with the programs (tips, web pages): share/vantora beside the bin folder,
// in the build tree as once installed.
std::filesystem::path SharedDataFolder(const std::filesystem::path& program_path);

// The shipped web site as a "Website" address: a file URL of the site folder, without a
// trailing separator.
std::string LocalWebsite(const std::filesystem::path& shared_data_folder);

// What the browser is given for a site address: a local folder address ends in its index
// page, because a browser shows a bare folder as a listing.
std::string BrowserAddress(const std::string& address);

// What the person is told when no browser took the address, with the address to open by hand.
std::string PageNotOpenedMessage(const std::string& browser_address);

}  // namespace vantora
