// vantora-desktop-files: writes the desktop entries and the MIME package the install ships.
// Vantora's come from the code that writes a user's own, so the two always agree and the
// user's files simply take the place of the system's.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "wizard/file_associations.h"

namespace {

namespace fs = std::filesystem;

// A menu entry that starts the program with no arguments.
void WriteLauncher(const fs::path& output, const char* file_name, const char* name, const char* comment,
                   const char* icon, const fs::path& program) {
  fs::create_directories(output / "applications");
  const fs::path path = output / "applications" / file_name;
  std::ofstream entry(path);
  entry << "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" << name << "\n"
           "Comment=" << comment << "\n"
           "Icon=" << icon << "\n"
           "Exec=" << vantora::DesktopExecArgument(program.string()) << "\n"
           "Terminal=false\n"
           "Categories=Utility;\n";
  entry.close();
  if (!entry) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: vantora-desktop-files INSTALLED-BIN-FOLDER OUTPUT-FOLDER\n", stderr);
    return 2;
  }
  // Where the programs will be once installed, not where they are now.
  const fs::path bin_folder = argv[1];
  const fs::path output = argv[2];
  try {
    vantora::WriteFileAssociations({output, output / "config"}, bin_folder / "vantora");
    // vantora.desktop opens files and stays out of the menu; this one starts the wizard.
    WriteLauncher(output, "vantora-launcher.desktop", "Vantora", "Move data between this computer and a TI-92",
                  "vantora", bin_folder / "vantora");
    WriteLauncher(output, "kestrel.desktop", "Kestrel", "Byte terminal to a TI-92 over the link cable", "kestrel",
                  bin_folder / "kestrel");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vantora-desktop-files: %s\n", error.what());
    return 1;
  }
  return 0;
}
