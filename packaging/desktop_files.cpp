// vantora-desktop-files: writes the desktop entries, the MIME package and the AppStream
// metainfo the install ships. Vantora's come from the code that writes a user's own, so the two
// always agree and the user's files simply take the place of the system's; the metainfo names
// the same MIME types.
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
                   const char* keywords, const char* icon, const fs::path& program) {
  fs::create_directories(output / "applications");
  const fs::path path = output / "applications" / file_name;
  std::ofstream entry(path);
  entry << "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" << name << "\n"
           "Comment=" << comment << "\n"
           "Keywords=" << keywords << "\n"
           "Icon=" << icon << "\n"
           "Exec=" << vantora::DesktopExecArgument(program.string()) << "\n"
           "Terminal=false\n"
           "Categories=Utility;\n";
  entry.close();
  if (!entry) throw std::runtime_error("cannot write " + path.string());
}

// A metainfo template with its "@MEDIATYPES@" line replaced by the types Vantora registers.
void WriteMetainfo(const fs::path& output, const fs::path& template_path) {
  std::ifstream in(template_path);
  if (!in) throw std::runtime_error("cannot read " + template_path.string());
  fs::create_directories(output / "metainfo");
  const fs::path path = output / "metainfo" / template_path.stem();  // without ".in"
  std::ofstream out(path);
  for (std::string line; std::getline(in, line);) {
    if (line.find("@MEDIATYPES@") == std::string::npos) {
      out << line << '\n';
      continue;
    }
    for (const vantora::RegisteredFileType& type : vantora::RegisteredFileTypes()) {
      out << "    <mediatype>" << type.mime_type << "</mediatype>\n";
    }
  }
  out.close();
  if (!in.eof() || !out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: vantora-desktop-files INSTALLED-BIN-FOLDER OUTPUT-FOLDER [METAINFO-TEMPLATE...]\n", stderr);
    return 2;
  }
  // Where the programs will be once installed, not where they are now.
  const fs::path bin_folder = argv[1];
  const fs::path output = argv[2];
  try {
    vantora::WriteFileAssociations({output, output / "config"}, bin_folder / "vantora");
    // vantora.desktop opens files and stays out of the menu; this one starts the wizard.
    WriteLauncher(output, "vantora-launcher.desktop", "Vantora",
                  "Move data between this computer and a TI-92 family calculator",
                  "TI-92;TI-89;Voyage 200;calculator;link cable;TI-GRAPH LINK;", "vantora", bin_folder / "vantora");
    WriteLauncher(output, "kestrel.desktop", "Kestrel", "Byte terminal to a TI-92 family calculator over the link cable",
                  "TI-92;calculator;terminal;link cable;", "kestrel",
                  bin_folder / "kestrel");
    for (int i = 3; i < argc; ++i) WriteMetainfo(output, argv[i]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vantora-desktop-files: %s\n", error.what());
    return 1;
  }
  return 0;
}
